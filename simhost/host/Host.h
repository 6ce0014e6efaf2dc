// The substitute host: loads the plug-in module as a host does, gives it the
// 25 suites over a real in-memory document, and sends it messages. One Host
// is current at a time; the suites (simhost/suites) work on the state it
// owns, and find it without knowing the Host. Faults and what tests check
// are reached through faults() and probes() (Harness.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/Messages.h"
#include "host/Records.h"
#include "simhost/dialogs/Dialogs.h"
#include "simhost/document/Document.h"
#include "simhost/formats/ResourceReader.h"
#include "simhost/host/Harness.h"
#include "simhost/platform/ModuleLibrary.h"
#include "simhost/suites/HostState.h"

namespace simhost {

// Pieces of the plug-in property list the host relies on.
struct PropertyList {
    uint32_t kind = 0;
    int32_t interfaceVersion = 0;
    std::string entryPoint;
};
// Reads "PIPL" 16000. Null with *error set when it is missing or damaged, or
// its entry-point name is longer than budget.peNameLength.
std::optional<PropertyList> ReadPropertyList(const ResourceSource& resources, std::string* error,
                                             const InputBudget& budget = kDefaultBudget);

struct MessageRule;  // a row of the message table (Host.cpp)

class Host {
    // Declared first: the harness below works on it.
    HostState state_;
    Faults faults_{state_};
    Probes probes_{state_};

public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // --- The module ---
    // Loads the module and its resources (empty: the module's path with ".res")
    // and finds the entry point the property list names. False with *error set.
    bool Load(const std::filesystem::path& module, const std::filesystem::path& resources, std::string* error);
    // A plug-in linked into this program rather than a module file: `open`
    // stands for the system's loader at the first load and at every reload,
    // and `resources` are the module's resources.
    using ModuleOpener = std::function<std::unique_ptr<ModuleLibrary>(std::string* error)>;
    bool LoadLinked(ModuleOpener open, const std::filesystem::path& resources, std::string* error);
    // The same with the module's resources already read (`place` names them in
    // errors): hosts that open one module in turn share them.
    bool LoadLinked(ModuleOpener open, std::shared_ptr<const ResourceSource> resources, const std::string& place,
                    std::string* error);
    bool Loaded() const { return library_ != nullptr; }
    // "SP Access"/"Unload", then the module is closed. The globals reference stays with the host.
    ErrorCode Unload();
    // Opens the module again and sends "SP Access"/"Reload" with the kept reference.
    bool Reload(std::string* error);
    const ResourceSource* Resources() const { return resources_.get(); }

    // --- Messages (a closed module is reloaded first) ---
    // Every message the host sends of its own; its caller, selector, shape and
    // undo rule are one row of the table in Host.cpp.
    enum class Message {
        kStartup, kAbout, kShutdown, kUnload, kReload,   // a bare MessageHeader
        kTrackCursor, kMouseDown, kMouseDrag, kMouseUp,  // a ToolMessage for the target tool
    };
    // `cursor` goes with a tool message and is ignored by the others.
    ErrorCode Send(Message message, Point cursor = {});
    ErrorCode Startup() { return Send(Message::kStartup); }
    ErrorCode About() { return Send(Message::kAbout); }
    ErrorCode Shutdown() { return Send(Message::kShutdown); }
    // "AI Track Cursor", "AI Mouse Down", "AI Mouse Drag", "AI Mouse Up" for the target tool.
    ErrorCode TrackCursor(Point cursor) { return Send(Message::kTrackCursor, cursor); }
    ErrorCode MouseDown(Point cursor) { return Send(Message::kMouseDown, cursor); }
    ErrorCode MouseDrag(Point cursor) { return Send(Message::kMouseDrag, cursor); }
    ErrorCode MouseUp(Point cursor) { return Send(Message::kMouseUp, cursor); }
    // Any "AI Tool" selector, sent as it is: no transaction is opened or
    // committed around it. With no tool to send it for (the module added
    // none), nothing is sent: '!fnd'.
    ErrorCode SendTool(const char* selector, Point cursor);

    // The globals reference the host keeps for the plug-in between calls.
    void* GlobalsReference() const { return globals_; }
    void SetGlobalsReference(void* globals) { globals_ = globals; }

    // --- The world the plug-in sees ---
    Document& document() { return state_.document; }
    // All the work of the messages sent and the calls made, charged as it is
    // done; a session's player sets its limit.
    WorkMeter& meter() { return state_.meter; }
    const WorkMeter& meter() const { return state_.meter; }
    DialogHost& dialogs() { return state_.dialogs; }
    // The keys held, as the module reads them (and, on Windows, the system).
    void SetShift(bool down) { state_.shiftDown = down; }
    void SetAlt(bool down) { state_.altDown = down; }
    // The module's option word ("AI Plugin Suite" 0/1).
    int32_t OptionWord() const { return state_.optionWord; }
    void SetOptionWord(int32_t word) { state_.optionWord = word; }
    void SetPreference(const std::string& key, double value) { state_.preferences[key] = value; }
    void RemovePreference(const std::string& key) { state_.preferences.erase(key); }
    std::optional<double> Preference(const std::string& key) const {
        const auto found = state_.preferences.find(key);
        return found == state_.preferences.end() ? std::nullopt : std::optional<double>(found->second);
    }
    // String lists come from the module's string tables (entry n of list L is
    // string L + n). An entry set here reads `text` instead, whatever the tables
    // hold; an empty text reads as a missing entry (it ends an error list).
    void SetListEntry(int32_t listId, int32_t index, std::string text) {
        state_.listEntries[int64_t{listId} + index] = std::move(text);
    }
    void ClearListEntries() { state_.listEntries.clear(); }

    // --- Toolbox ---
    const std::vector<ToolboxTool>& Toolbox() const { return state_.toolbox.Tools(); }
    ToolHandle ToolNamed(const std::string& name) const { return state_.toolbox.Named(name); }  // null when there is none
    ToolHandle PluginTool() const { return state_.toolbox.LastFromPlugin(); }  // the last tool the module added
    // Tool messages go to this tool; null (the default): the module's own.
    void SetTargetTool(ToolHandle tool) { targetTool_ = tool; }
    const IconRecord* FindIcon(int32_t iconId) const { return state_.icons.Find(iconId); }

    // --- Cursors ---
    // The resource id of the cursor the module made current last; nullopt when
    // it has set none (or a cursor the host did not hand out).
    std::optional<uint16_t> CurrentCursorId() const;
    int CursorSets() const { return state_.cursors.Sets(); }

    // --- Trace ---
    // Writes down every host call (Trace()); off, nothing is formatted for it.
    void SetTracing(bool on) { state_.trace.enabled = on; }
    // Runs after each message the module has answered, with its selector and
    // result: a program that follows a run message by message.
    std::function<void(const char* selector, ErrorCode result)> messageDone;
    const std::vector<TraceRecord>& Trace() const { return state_.trace.Records(); }
    void ClearTrace() { state_.trace.Clear(); }

    // Everything the suites work on, to read: what a fault sweep compares between runs.
    const HostState& State() const { return state_; }

    // --- Faults to arm and what tests check ---
    Faults& faults() { return faults_; }
    const Probes& probes() const { return probes_; }

private:
    // Takes `library` as the module: resolves the entry point, and sends "Reload" when it was open before.
    bool Attach(std::unique_ptr<ModuleLibrary> library, std::string* error);
    // Takes `source` (read from `place`; null when it could not be, for
    // `reason`, which names the file) as the module's resources, with the entry point its property
    // list names. False with *error set when it is missing or has no usable list.
    bool TakeResources(std::shared_ptr<const ResourceSource> source, const std::string& reason, const std::string& place,
                       std::string* error);
    // Sends a message by its row: the undo rule around the message of its shape.
    ErrorCode Deliver(const MessageRule& rule, Point cursor);
    ErrorCode SendHeader(const MessageRule& rule);
    ErrorCode SendToTool(const MessageRule& rule, Point cursor);
    ErrorCode CallPluginMain(const char* caller, const char* selector, void* message);
    MessageHeader Header();
    bool EnsureLoaded();

    std::filesystem::path modulePath_;
    ModuleOpener opener_;  // set for a linked plug-in
    std::unique_ptr<ModuleLibrary> library_;
    std::shared_ptr<const ResourceSource> resources_;
    PluginMainProc pluginMain_ = nullptr;
    std::string entryPointName_;
    void* globals_ = nullptr;
    ToolHandle targetTool_ = nullptr;
};

}  // namespace simhost
