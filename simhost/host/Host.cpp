#include "simhost/host/Host.h"

#include <cstdio>
#include <cstring>

#include "host/PluginFacts.h"
#include "simhost/dialogs/SystemBoxes.h"
#include "simhost/document/HostCodes.h"
#include "simhost/formats/ByteCursor.h"
#include "simhost/platform/OsCalls.h"
#include "simhost/suites/Suites.h"

namespace simhost {

namespace {

constexpr int32_t kCheckWord = 0x54524158;  // any value: the plug-in does not read it
constexpr uint16_t kPropertyListId = 16000;
constexpr uint32_t kHostVendor = 0x41444245;

// The toolbox as the host ships it, with the tool the module groups its own with.
const char* const kHostTools[] = {"Selection", "Direct Selection", "Pen", kGroupWithToolName, "Rectangle", "Ellipse"};

}  // namespace

// What a message does to the document's transaction around it; the user's
// undo takes back one transaction at a time.
enum class UndoRule {
    kOwnIfNone,    // a transaction of its own when none is open, committed after
    kOpenAtPress,  // a new one (any open one committed first), left open until the release
    kJoinOrOpen,   // the open one, or a new one, left open
    kCommitAfter,  // the open one, or a new one, committed after
    kAsSent,       // none opened or committed: the caller's to bracket
};

// A bare MessageHeader, or a ToolMessage for the target tool with the cursor.
enum class MessageShape { kHeader, kTool };

struct MessageRule {
    const char* caller;
    const char* selector;
    MessageShape shape;
    UndoRule undo;
};

namespace {

using enum MessageShape;
using enum UndoRule;
using Message = Host::Message;

// A press is one transaction from the press to the release: the tool's undo
// takes back what it changed since the press, and the user's undo the whole press.
constexpr struct {
    Message message;
    MessageRule rule;
} kMessages[] = {
    {Message::kStartup, {kCallerInterface, kSelectorStartup, kHeader, kOwnIfNone}},
    {Message::kAbout, {kCallerInterface, kSelectorAbout, kHeader, kOwnIfNone}},
    {Message::kShutdown, {kCallerInterface, kSelectorShutdown, kHeader, kOwnIfNone}},
    {Message::kUnload, {kCallerAccess, kSelectorUnload, kHeader, kOwnIfNone}},
    {Message::kReload, {kCallerAccess, kSelectorReload, kHeader, kOwnIfNone}},
    {Message::kTrackCursor, {kCallerTool, kSelectorTrackCursor, kTool, kOwnIfNone}},
    {Message::kMouseDown, {kCallerTool, kSelectorMouseDown, kTool, kOpenAtPress}},
    {Message::kMouseDrag, {kCallerTool, kSelectorMouseDrag, kTool, kJoinOrOpen}},
    {Message::kMouseUp, {kCallerTool, kSelectorMouseUp, kTool, kCommitAfter}},
};

constexpr bool RowsInMessageOrder() {
    for (size_t i = 0; i < std::size(kMessages); ++i) {
        if (static_cast<size_t>(kMessages[i].message) != i) return false;
    }
    return std::size(kMessages) == static_cast<size_t>(Message::kMouseUp) + 1;
}
static_assert(RowsInMessageOrder(), "kMessages has one row per Host::Message, in its order");

// The 'wx86' property's value: the entry point's name, ended by a zero within
// the value. The name goes on into the loader's look-up and into messages, so
// its length is bounded.
bool ReadEntryPointName(const ByteCursor& value, uint32_t length, const InputBudget& budget, std::string* name,
                        std::string* error) {
    const auto* begin = reinterpret_cast<const char*>(value.bytes.data());
    const size_t nameLength = strnlen(begin, length);
    if (nameLength == length) {
        *error = "property list \"PIPL\" 16000: the entry-point name is not terminated";
        return false;
    }
    if (nameLength > budget.peNameLength) {
        *error = "property list \"PIPL\" 16000: the entry-point name is longer than " +
                 std::to_string(budget.peNameLength) + " bytes";
        return false;
    }
    name->assign(begin, nameLength);
    return true;
}

}  // namespace

std::optional<PropertyList> ReadPropertyList(const ResourceSource& resources, std::string* error,
                                             const InputBudget& budget) {
    const std::vector<uint8_t>* data = resources.Find(ResourceName::Text("PIPL"), ResourceName::Number(kPropertyListId));
    if (data == nullptr) {
        *error = "the module has no property list (\"PIPL\" 16000)";
        return std::nullopt;
    }
    ByteCursor in(*data);
    const uint16_t version = in.U16();
    in.U32();  // reserved
    const uint32_t count = in.U32();
    if (!in.ok || version != 1) {
        *error = "property list \"PIPL\" 16000 is damaged (bad header)";
        return std::nullopt;
    }
    PropertyList list;
    bool haveKind = false, haveVersion = false, haveEntry = false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t vendor = in.U32();
        const uint32_t key = in.U32();
        in.U32();  // property id
        const uint32_t length = in.U32();
        if (!in.ok || !in.Has(length)) {
            *error = "property list \"PIPL\" 16000 is damaged (property " + std::to_string(i + 1) + " runs past its end)";
            return std::nullopt;
        }
        ByteCursor value(std::span<const uint8_t>(in.bytes.data() + in.at, length));
        in.at += (length + 3) & ~size_t{3};
        if (vendor != kHostVendor) continue;
        if (key == static_cast<uint32_t>(FourChars("kind")) && length >= 4) {
            list.kind = value.U32();
            haveKind = true;
        } else if (key == static_cast<uint32_t>(FourChars("ivrs")) && length >= 4) {
            list.interfaceVersion = static_cast<int32_t>(value.U32());
            haveVersion = true;
        } else if (key == static_cast<uint32_t>(FourChars("wx86"))) {
            if (!ReadEntryPointName(value, length, budget, &list.entryPoint, error)) return std::nullopt;
            haveEntry = true;
        }
    }
    if (!in.ok) {
        *error = "property list \"PIPL\" 16000 is damaged";
        return std::nullopt;
    }
    if (!haveKind || list.kind != static_cast<uint32_t>(FourChars("SPEA"))) {
        *error = "property list \"PIPL\" 16000: the module is not of kind 'SPEA'";
    } else if (!haveVersion || list.interfaceVersion != 2) {
        *error = "property list \"PIPL\" 16000: interface version ('ivrs') is not 2";
    } else if (!haveEntry || list.entryPoint.empty()) {
        *error = "property list \"PIPL\" 16000 names no entry point ('wx86')";
    } else {
        return list;
    }
    return std::nullopt;
}

// The state's constructor refuses a second host.
Host::Host() {
    for (const char* name : kHostTools) {
        ToolboxTool tool;
        tool.name = name;
        state_.toolbox.Add(tool);
    }
    state_.preferences[kConstrainAnglePreference] = 0.0;
}

Host::~Host() {
    library_.reset();
    state_.module = nullptr;
}

bool Host::Load(const std::filesystem::path& module, const std::filesystem::path& resources, std::string* error) {
    std::string reason;
    std::unique_ptr<ModuleLibrary> library;
    std::unique_ptr<ResourceSource> source;
    std::string resourcePlace;
    if (resources.empty() && ModuleLibrary::ResourcesInModule()) {
        // The loader knows the module's resources: load it, then read them
        // from it. The file is read within the budget first, so that a module
        // whose resources would take more is refused before it is mapped.
        if (OpenPeFile(module, error) == nullptr) return false;
        library = ModuleLibrary::Open(module, &reason);
        if (library == nullptr) {
            *error = "cannot load " + module.string() + ": " + reason;
            return false;
        }
        source = library->ReadResources(&reason, kDefaultBudget);
        resourcePlace = module.string();
        if (source == nullptr) reason = resourcePlace + ": " + reason;
    } else {
        std::filesystem::path resourcePath = resources;
        if (resourcePath.empty()) {
            resourcePath = module;
            resourcePath.replace_extension(".res");
        }
        source = OpenResources(resourcePath, &reason);
        resourcePlace = resourcePath.string();
    }
    if (!TakeResources(std::move(source), reason, resourcePlace, error)) return false;
    modulePath_ = module;
    return library != nullptr ? Attach(std::move(library), error) : Reload(error);
}

bool Host::LoadLinked(ModuleOpener open, const std::filesystem::path& resources, std::string* error) {
    std::string reason;
    auto source = OpenResources(resources, &reason);
    if (source == nullptr) {
        *error = reason;  // it names the file
        return false;
    }
    return LoadLinked(std::move(open), std::move(source), resources.string(), error);
}

bool Host::LoadLinked(ModuleOpener open, std::shared_ptr<const ResourceSource> resources, const std::string& place,
                      std::string* error) {
    if (!TakeResources(std::move(resources), place + ": its resources were not read", place, error)) return false;
    modulePath_ = "(linked plug-in)";
    opener_ = std::move(open);
    return Reload(error);
}

bool Host::TakeResources(std::shared_ptr<const ResourceSource> source, const std::string& reason,
                         const std::string& place, std::string* error) {
    if (source == nullptr) {
        *error = reason;  // it names the file
        return false;
    }
    std::string damage;
    const auto properties = ReadPropertyList(*source, &damage);
    if (!properties) {
        *error = place + ": " + damage;
        return false;
    }
    entryPointName_ = properties->entryPoint;
    resources_ = std::move(source);
    state_.resources = resources_.get();
    state_.dialogs.SetResources(resources_.get());
    return true;
}

bool Host::Reload(std::string* error) {
    if (library_ != nullptr) return true;
    std::string reason;
    auto library = opener_ ? opener_(&reason) : ModuleLibrary::Open(modulePath_, &reason);
    if (library == nullptr) {
        *error = "cannot load " + modulePath_.string() + ": " + reason;
        return false;
    }
    return Attach(std::move(library), error);
}

bool Host::Attach(std::unique_ptr<ModuleLibrary> library, std::string* error) {
    auto entry = reinterpret_cast<PluginMainProc>(library->Symbol(entryPointName_.c_str()));
    if (entry == nullptr) {
        *error = modulePath_.string() + " does not export \"" + entryPointName_ + "\", the entry point its property list names";
        return false;
    }
    const bool firstLoad = pluginMain_ == nullptr;
    library_ = std::move(library);
    state_.module = library_->Instance();
    state_.dialogs.SetSystemBoxes(MakeSystemBoxes(library_->Instance()));
    pluginMain_ = entry;
    // A module opened again has lost its own state; the host hands the globals back.
    if (!firstLoad) Send(Message::kReload);
    return true;
}

ErrorCode Host::Unload() {
    if (library_ == nullptr) return kNoError;
    const ErrorCode result = Send(Message::kUnload);
    library_.reset();
    state_.module = nullptr;
    return result;
}

bool Host::EnsureLoaded() {
    if (library_ != nullptr) return true;
    if (pluginMain_ == nullptr) return false;
    std::string error;
    return Reload(&error);
}

MessageHeader Host::Header() {
    MessageHeader header{};
    header.check = kCheckWord;
    header.plugin = PluginToken();
    header.globals = globals_;
    header.basic = BasicSuiteTable();
    return header;
}

ErrorCode Host::CallPluginMain(const char* caller, const char* selector, void* message) {
    if (!EnsureLoaded()) return kErrorBadParameter;
    if (!state_.meter.Charge(WorkPrice::kMessage)) return kErrorWorkSpent;
    size_t place = TraceLog::kNotTraced;
    if (state_.trace.enabled) {
        place = state_.trace.Begin("PluginMain", -1, std::string("\"") + caller + "\", \"" + selector + "\"");
    }
    // Where the system answers the module's GetKeyboardState, the keys are set there.
    if (SystemServesModuleCalls()) SetSystemModifierKeys(state_.shiftDown, state_.altDown);
    const ErrorCode result = pluginMain_(caller, selector, message);
    // The plug-in may rewrite the reference (Unload, Shutdown); the host keeps what it left.
    globals_ = static_cast<MessageHeader*>(message)->globals;
    if (place != TraceLog::kNotTraced) state_.trace.End(place, CodeText(result));
    if (messageDone) messageDone(selector, result);
    return result;
}

ErrorCode Host::Send(Message message, Point cursor) {
    return Deliver(kMessages[static_cast<size_t>(message)].rule, cursor);
}

ErrorCode Host::SendTool(const char* selector, Point cursor) {
    return Deliver(MessageRule{kCallerTool, selector, kTool, kAsSent}, cursor);
}

ErrorCode Host::Deliver(const MessageRule& rule, Point cursor) {
    Document& document = state_.document;
    const bool noneOpen = !document.TransactionOpen();
    if (rule.undo == kOpenAtPress || (noneOpen && rule.undo != kAsSent)) document.OpenTransaction();
    const ErrorCode result = rule.shape == kHeader ? SendHeader(rule) : SendToTool(rule, cursor);
    if (rule.undo == kCommitAfter || (noneOpen && rule.undo == kOwnIfNone)) document.CommitTransaction();
    return result;
}

ErrorCode Host::SendHeader(const MessageRule& rule) {
    if (!EnsureLoaded()) return kErrorBadParameter;
    MessageHeader header = Header();
    return CallPluginMain(rule.caller, rule.selector, &header);
}

ErrorCode Host::SendToTool(const MessageRule& rule, Point cursor) {
    if (!EnsureLoaded()) return kErrorBadParameter;
    // Tool messages go to a tool in the toolbox: none before the module has added its own.
    const ToolHandle tool = targetTool_ != nullptr ? targetTool_ : PluginTool();
    if (tool == nullptr) return kErrorNotFound;
    ToolMessage message{};
    message.d = Header();
    message.tool = tool;
    message.cursor = cursor;
    return CallPluginMain(rule.caller, rule.selector, &message);
}

std::optional<uint16_t> Host::CurrentCursorId() const {
    if (SystemServesModuleCalls()) {
        // The system's current cursor, matched against the module's cursor groups.
        if (library_ == nullptr || resources_ == nullptr) return std::nullopt;
        std::vector<uint16_t> ids;
        for (const ResourceEntry& entry : resources_->Entries()) {
            if (entry.type == ResourceName::Number(kResourceCursorGroup) && entry.name.isNumber) ids.push_back(entry.name.number);
        }
        return SystemCursorId(library_->Instance(), ids);
    }
    return state_.cursors.CurrentId();
}

}  // namespace simhost
