// The toolbox: "AI Tool Suite" (host/ToolSuite.h), "AI Toolbox Suite"
// (host/ToolboxSuite.h) and "ADM Tracker Suite" (host/TrackerSuite.h).
//
//   AI Tool Suite: AddTool, ToolNumberByName, AddToolIcon
//   AI Toolbox Suite: no entry the plug-in calls
//   ADM Tracker Suite: no entry the plug-in calls
#include "simhost/suites/Entry.h"
#include "simhost/suites/SuiteCommon.h"

namespace simhost {

namespace {

// The host keeps its own copies of the texts.
Reply AddTool(HostState& state, PluginRef plugin, const char* name, const ToolDescription* description, int32_t options,
              ToolHandle* tool) {
    if (!IsOurPlugin(plugin) || name == nullptr || description == nullptr || tool == nullptr) return kErrorBadParameter;
    ToolboxTool added;
    added.name = name;
    added.fromPlugin = true;
    added.tooltip = description->tooltip != nullptr ? description->tooltip : "";
    added.firstToolNumber = description->firstToolNumber;
    added.secondToolNumber = description->secondToolNumber;
    added.options = options;
    if (state.icons.Find(IdOf(description->icon)) != nullptr) added.icons.push_back(IdOf(description->icon));
    *tool = state.toolbox.Add(std::move(added));
    return Success(state, [&] { return HandleText("tool", *tool); });
}

Reply ToolNumberByName(HostState& state, const char* name, int16_t* number) {
    if (name == nullptr || number == nullptr) return kErrorBadParameter;
    const ToolboxTool* found = state.toolbox.Find(state.toolbox.Named(name));
    if (found == nullptr) return kErrorNotFound;
    *number = found->number;
    return Success(state, [&] { return std::to_string(*number); });
}

Reply AddToolIcon(HostState& state, ToolHandle tool, IconHandle icon) {
    ToolboxTool* found = state.toolbox.Find(tool);
    if (found == nullptr || state.icons.Find(IdOf(icon)) == nullptr) return kErrorBadParameter;
    found->icons.push_back(IdOf(icon));
    return kNoError;
}

}  // namespace

const ToolSuite toolTable = [] {
    ToolSuite table = UnimplementedTable<ToolSuite>();
    table.AddTool = SIMHOST_ENTRY(Tool, AddTool);
    table.ToolNumberByName = SIMHOST_ENTRY(Tool, ToolNumberByName);
    table.AddToolIcon = SIMHOST_ENTRY(Tool, AddToolIcon);
    return table;
}();

const ToolboxSuite toolboxTable = UnimplementedTable<ToolboxSuite>();
const TrackerSuite trackerTable = UnimplementedTable<TrackerSuite>();

}  // namespace simhost
