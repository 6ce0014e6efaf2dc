// What the module shows the user, from its own resources: "ADM Basic Suite"
// (host/AdmBasicSuite.h), "ADM Dialog Suite" (host/DialogSuite.h), "ADM Item
// Suite" (host/ItemSuite.h) and "ADM Icon Suite" (host/IconSuite.h). The
// dialogs themselves are simhost/dialogs' DialogHost.
//
//   ADM Basic Suite: ReadListString, ShowAlert
//   ADM Dialog Suite: RunModal, UserDataOf, ItemById
//   ADM Item Suite: SetNotifyProc, DefaultNotify, SetItemText
//   ADM Icon Suite: IconFromResource, IconType
#include <algorithm>
#include <cstring>

#include "simhost/formats/ResourceDecode.h"
#include "simhost/suites/Entry.h"
#include "simhost/suites/SuiteCommon.h"

namespace simhost {

namespace {

// --- "ADM Basic Suite" ---

// Entry n of list L is string L + n (the host's own entry first); a missing one reads as empty.
Reply ReadListString(HostState& state, PluginRef plugin, int32_t listId, int32_t index, char* buffer, int32_t capacity) {
    if (!IsOurPlugin(plugin) || buffer == nullptr || capacity <= 0 || state.resources == nullptr) return kErrorBadParameter;
    const int64_t id = static_cast<int64_t>(listId) + index;
    std::string text;
    if (const auto own = state.listEntries.find(id); own != state.listEntries.end()) {
        text = own->second;
    } else if (id >= 0 && id <= 0xFFFF) {
        text = LoadStringResource(*state.resources, static_cast<uint16_t>(id)).value_or("");
    }
    const size_t kept = std::min(text.size(), static_cast<size_t>(capacity) - 1);
    std::memcpy(buffer, text.data(), kept);
    buffer[kept] = '\0';
    return Success(state, [&] { return Text(buffer); });
}

Answer<void> ShowAlert(HostState& state, const char* text) {
    state.alerts.push_back(text != nullptr ? text : "");
    return {""};
}

// --- "ADM Dialog Suite" ---

Answer<int32_t> RunModal(HostState& state, PluginRef plugin, const char* name, int32_t templateId, int32_t /*style*/,
                         DialogInitProc init, void* userData) {
    if (!IsOurPlugin(plugin)) return {kModalFailed, std::to_string(kModalFailed)};
    const int32_t result = state.dialogs.RunModal(name, templateId, init, userData);
    return {result, Traced(state, [result] { return std::to_string(result); })};
}

// A fault opens no box.
Answer<int32_t> ModalFailed() { return {kModalFailed, std::to_string(kModalFailed) + " (fault)"}; }

Answer<void*> UserDataOf(HostState& state, DialogRef dialog) {
    void* data = state.dialogs.UserDataOf(dialog);
    return {data, Traced(state, [&] { return Token(state, data); })};
}

Answer<ItemRef> ItemById(HostState& state, DialogRef dialog, int32_t itemId) {
    ItemRef item = state.dialogs.ItemById(dialog, itemId);
    return {item, Traced(state, [&] { return Token(state, item); })};
}

// --- "ADM Item Suite" ---

Answer<void> SetNotifyProc(HostState& state, ItemRef item, ItemNotifyProc notify) {
    state.dialogs.SetNotifyProc(item, notify);
    return {""};
}

Answer<void> DefaultNotify(HostState& state, ItemRef item, NotifierRef notifier) {
    state.dialogs.DefaultNotify(item, notifier);
    return {""};
}

Answer<void> SetItemText(HostState& state, ItemRef item, const char* text) {
    state.dialogs.SetItemText(item, text);
    return {""};
}

// --- "ADM Icon Suite": icons from the module's "PNGI" resources ---

Answer<IconHandle> AddIcon(HostState& state, const IconRecord& icon) {
    const IconHandle handle = state.icons.Add(icon);
    return {handle, Traced(state, [&] { return HandleText("icon", handle) + " type " + std::to_string(icon.type); })};
}

// A missing resource, or one that is no PNG the host could show, gives an
// icon that cannot be used. The PNG is judged from its header: no pixel is
// decoded to tell a picture.
Answer<IconHandle> IconFromResource(HostState& state, PluginRef plugin, int32_t baseId, int32_t index) {
    IconRecord icon{baseId + index, kIconTypeUnusable};
    if (IsOurPlugin(plugin) && state.resources != nullptr && icon.resourceId >= 0 && icon.resourceId <= 0xFFFF) {
        const auto* png = state.resources->Find(ResourceName::Text("PNGI"),
                                                ResourceName::Number(static_cast<uint16_t>(icon.resourceId)));
        std::string error;
        if (png != nullptr && ReadPngHeader(*png, &error)) icon.type = kIconTypePicture;
    }
    return AddIcon(state, icon);
}

// A fault gives an icon that cannot be used, as a broken resource would.
Answer<IconHandle> UnusableIcon(HostState& state, PluginRef, int32_t baseId, int32_t index) {
    return AddIcon(state, IconRecord{baseId + index, kIconTypeUnusable});
}

Answer<uint8_t> IconType(HostState& state, IconHandle icon) {
    const IconRecord* found = state.icons.Find(IdOf(icon));
    const uint8_t type = found != nullptr ? found->type : kIconTypeUnusable;
    return {type, Traced(state, [type] { return std::to_string(type); })};
}

}  // namespace

const AdmBasicSuite admBasicTable = [] {
    AdmBasicSuite table = UnimplementedTable<AdmBasicSuite>();
    table.ReadListString = SIMHOST_ENTRY(AdmBasic, ReadListString);
    table.ShowAlert = SIMHOST_ENTRY(AdmBasic, ShowAlert);
    return table;
}();

const DialogSuite dialogTable = [] {
    DialogSuite table = UnimplementedTable<DialogSuite>();
    table.RunModal = SIMHOST_ENTRY(Dialog, RunModal, ModalFailed);
    table.UserDataOf = SIMHOST_ENTRY(Dialog, UserDataOf, Null<void*>);
    table.ItemById = SIMHOST_ENTRY(Dialog, ItemById, Null<ItemRef>);
    return table;
}();

const ItemSuite itemTable = [] {
    ItemSuite table = UnimplementedTable<ItemSuite>();
    table.SetNotifyProc = SIMHOST_ENTRY(Item, SetNotifyProc);
    table.DefaultNotify = SIMHOST_ENTRY(Item, DefaultNotify);
    table.SetItemText = SIMHOST_ENTRY(Item, SetItemText);
    return table;
}();

const IconSuite iconTable = [] {
    IconSuite table = UnimplementedTable<IconSuite>();
    table.IconFromResource = SIMHOST_ENTRY(Icon, IconFromResource, UnusableIcon);
    table.IconType = SIMHOST_ENTRY(Icon, IconType);
    return table;
}();

}  // namespace simhost
