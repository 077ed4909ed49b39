#include "pkbatch/batch_edit.h"

#include <new>

#include "platform/text.h"
#include "platform/com/bstr.h"
#include "platform/com/module_lock.h"
#include "pkbatch/command_text.h"
#include "pkbatch/command_type.h"
#include "pkbatch/module_file.h"

namespace pkbatch {

using platform::com::DispatchMember;
using platform::com::MemberCall;
using platform::com::MemberKind;
using platform::com::MemberOutcome;
using platform::com::ResultKind;
namespace com = platform::com;

namespace {

constexpr MemberKind kMethod = MemberKind::kMethod;
constexpr ResultKind kNone = ResultKind::kNone;
constexpr ResultKind kString = ResultKind::kString;
constexpr ResultKind kLong = ResultKind::kLong;

constexpr const char* kVersion = "1.00.00";
// The wide buffer of a name lookup holds 32 characters with its terminator.
constexpr size_t kMaxCommandNameLength = 31;

// A member whose work is not available: this component writes no log, so
// the log members end with DISP_E_EXCEPTION and no exception information.
MemberOutcome NotAvailable(com::MemberHandler&, const MemberCall&) {
  return MemberOutcome::Status(com::DISP_E_EXCEPTION);
}

// A command of this component writes and backs up no files and needs no
// undo script.
MemberOutcome NoFiles(com::MemberHandler&, const MemberCall&) { return MemberOutcome::Text(""); }

}  // namespace

MemberOutcome CBatchEdit::Completed(const MaybeFailure& failure) {
  return failure ? ToOutcome(*failure) : MemberOutcome::Done();
}

template <MaybeFailure (CBatchEdit::*member)(const std::string&)>
MemberOutcome CBatchEdit::Perform(com::MemberHandler& object, const MemberCall& call) {
  return Completed((static_cast<CBatchEdit&>(object).*member)(call.text));
}

MemberOutcome CBatchEdit::LocalNameProperty(com::MemberHandler& object, const MemberCall& call) {
  CBatchEdit& self = static_cast<CBatchEdit&>(object);
  if (call.isPut) self.m_strLocalName = call.text;
  return MemberOutcome::Text(self.m_strLocalName);
}

MemberOutcome CBatchEdit::ClientProperty(com::MemberHandler& object, const MemberCall& call) {
  // The client is never handed back.
  if (call.isPut) static_cast<CBatchEdit&>(object).SetClient(call.object);
  return MemberOutcome::Done();
}

MemberOutcome CBatchEdit::GetCommandTypeMethod(com::MemberHandler& object,
                                               const MemberCall& call) {
  int32_t type = 0;
  if (MaybeFailure f = static_cast<CBatchEdit&>(object).GetCommandType(call.text, type)) {
    return ToOutcome(*f);
  }
  return MemberOutcome::Number(type);
}

MemberOutcome CBatchEdit::TranslateMethod(com::MemberHandler& object, const MemberCall& call) {
  std::string translated;
  if (MaybeFailure f = static_cast<CBatchEdit&>(object).Translate(call.text, translated)) {
    return ToOutcome(*f);
  }
  return MemberOutcome::Text(std::move(translated));
}

MemberOutcome CBatchEdit::DiscoveryVariableMethod(com::MemberHandler& object,
                                                  const MemberCall& call) {
  return static_cast<CBatchEdit&>(object).DiscoveryVariable(call.text);
}

// LocalName and Client take 1 and 2 from their place at the head.
const DispatchMember CBatchEdit::kMembers[] = {
    {"LocalName", DISPID_LocalName, MemberKind::kStringProperty, kString, &LocalNameProperty},
    {"Client", DISPID_Client, MemberKind::kUnknownProperty, kNone, &ClientProperty},
    {"GetCommandType", DISPID_GetCommandType, kMethod, kLong, &GetCommandTypeMethod},
    {"VerifyVersion", DISPID_VerifyVersion, kMethod, kNone, &Perform<&CBatchEdit::VerifyVersion>},
    {"Translate", DISPID_Translate, kMethod, kString, &TranslateMethod},
    {"GetTargetFiles", DISPID_GetTargetFiles, kMethod, kString, &NoFiles},
    {"GetBackupFiles", DISPID_GetBackupFiles, kMethod, kString, &NoFiles},
    {"GetUndoScript", DISPID_GetUndoScript, kMethod, kString, &NoFiles},
    {"IsWorkstationOnly", DISPID_IsWorkstationOnly, kMethod, kNone,
     &Perform<&CBatchEdit::IsWorkstationOnly>},
    {"QueryUser", DISPID_QueryUser, kMethod, kNone, &Perform<&CBatchEdit::QueryUser>},
    {"MinimumDiskSpace", DISPID_MinimumDiskSpace, kMethod, kNone,
     &Perform<&CBatchEdit::MinimumDiskSpace>},
    {"VerifyFileDateTime", DISPID_VerifyFileDateTime, kMethod, kNone,
     &Perform<&CBatchEdit::VerifyFileDateTime>},
    {"GlobalVariablePrompt", DISPID_GlobalVariablePrompt, kMethod, kNone,
     &Perform<&CBatchEdit::GlobalVariablePrompt>},
    {"DiscoveryVariable", DISPID_DiscoveryVariable, kMethod, kNone, &DiscoveryVariableMethod},
    {"FindDirectory", DISPID_FindDirectory, kMethod, kNone, &Perform<&CBatchEdit::FindDirectory>},
    // The same command as FindDriveWithDiskSpace.
    {"FindDrive", DISPID_FindDrive, kMethod, kNone, &Perform<&CBatchEdit::FindDriveWithDiskSpace>},
    {"GetFileInfo", DISPID_GetFileInfo, kMethod, kNone, &Perform<&CBatchEdit::GetFileInfo>},
    {"GetRegistryInfo", DISPID_GetRegistryInfo, kMethod, kNone,
     &Perform<&CBatchEdit::GetRegistryInfo>},
    {"IsDiskSpace", DISPID_IsDiskSpace, kMethod, kNone, &Perform<&CBatchEdit::IsDiskSpace>},
    {"PromptUser", DISPID_PromptUser, kMethod, kNone, &Perform<&CBatchEdit::PromptUser>},
    {"GetDriveTypeString", DISPID_GetDriveTypeString, kMethod, kNone,
     &Perform<&CBatchEdit::GetDriveTypeString>},
    {"FindDriveWithDiskSpace", DISPID_FindDriveWithDiskSpace, kMethod, kNone,
     &Perform<&CBatchEdit::FindDriveWithDiskSpace>},
    {"LogInformation", DISPID_LogInformation, kMethod, kNone, &NotAvailable},
    {"LogWarning", DISPID_LogWarning, kMethod, kNone, &NotAvailable},
    {"LogError", DISPID_LogError, kMethod, kNone, &NotAvailable},
};

const com::DispatchTable& CBatchEdit::DispatchTable() {
  static const com::DispatchTable table{kMembers};
  return table;
}

HRESULT CBatchEdit::Create(const GUID& iid, void** out) {
  if (out == nullptr) return com::E_POINTER;
  *out = nullptr;
  auto* object = new (std::nothrow) CBatchEdit;
  if (object == nullptr) return com::E_OUTOFMEMORY;
  object->AddRef();
  HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

CBatchEdit::CBatchEdit() { com::LockModule(); }

CBatchEdit::~CBatchEdit() {
  ReleaseClient();
  com::UnlockModule();
}

HRESULT STDMETHODCALLTYPE CBatchEdit::QueryInterface(const GUID& iid, void** out) {
  if (out == nullptr) return com::E_POINTER;
  if (iid == com::IID_IUnknown || iid == com::IID_IDispatch || iid == CLSID_CBatchEdit) {
    *out = static_cast<com::IDispatch*>(this);
    AddRef();
    return com::S_OK;
  }
  *out = nullptr;
  return com::E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CBatchEdit::AddRef() { return refs_.fetch_add(1) + 1; }

ULONG STDMETHODCALLTYPE CBatchEdit::Release() {
  ULONG left = refs_.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return left;
}

HRESULT STDMETHODCALLTYPE CBatchEdit::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return com::E_POINTER;
  *count = 0;
  return com::S_OK;
}

HRESULT STDMETHODCALLTYPE CBatchEdit::GetTypeInfo(UINT, LCID, com::ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return com::TYPE_E_ELEMENTNOTFOUND;
}

HRESULT STDMETHODCALLTYPE CBatchEdit::GetIDsOfNames(const GUID& iid, OLECHAR** names, UINT count, LCID,
                                  DISPID* ids) {
  return DispatchTable().GetIDsOfNames(iid, names, count, ids);
}

HRESULT STDMETHODCALLTYPE CBatchEdit::Invoke(DISPID id, const GUID& iid, LCID, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
  if (!(iid == com::IID_NULL)) return com::DISP_E_UNKNOWNINTERFACE;
  // Keeps the object alive should a member drop the last outside reference.
  AddRef();
  HRESULT hr = com::InvokeMember(DispatchTable(), *this, id, flags, params, result,
                                 excepInfo, argErr);
  Release();
  return hr;
}

com::ExceptionOrigin CBatchEdit::Origin() {
  return {kAppName, HelpFilePath()};
}

void CBatchEdit::ReleaseClient() {
  if (m_pVariables != nullptr) {
    m_pVariables->Release();
    m_pVariables = nullptr;
  }
  if (m_pPathMapping != nullptr) {
    m_pPathMapping->Release();
    m_pPathMapping = nullptr;
  }
}

void CBatchEdit::SetClient(com::IUnknown* client) {
  ReleaseClient();
  if (client == nullptr) return;
  // A client that lacks an interface leaves its member null.
  void* variables = nullptr;
  if (com::Failed(client->QueryInterface(IID_IScriptVariables, &variables))) variables = nullptr;
  m_pVariables = static_cast<IScriptVariables*>(variables);
  void* mapping = nullptr;
  if (com::Failed(client->QueryInterface(IID_IPathMapping, &mapping))) mapping = nullptr;
  m_pPathMapping = static_cast<IPathMapping*>(mapping);
}

MaybeFailure CBatchEdit::GetDispID(const std::string& name, DISPID& id) {
  if (name.size() > kMaxCommandNameLength) return BareStatus(com::DISP_E_UNKNOWNNAME);
  com::OleString wide = com::OleStringFromAnsi(name);
  OLECHAR* names[] = {wide.data()};
  HRESULT hr = GetIDsOfNames(com::IID_NULL, names, 1, com::LOCALE_SYSTEM_DEFAULT, &id);
  if (com::Failed(hr)) return BareStatus(hr);
  return std::nullopt;
}

MaybeFailure CBatchEdit::VerifyVersion(const std::string& version) {
  if (version == kVersion) return std::nullopt;
  return BareStatus(com::S_FALSE);
}

MaybeFailure CBatchEdit::SplitAndResolve(const std::string& text, DISPID& id,
                                         std::string& parameters) {
  std::string name;
  if (!SplitCommandText(text, name, parameters)) return FixedError(BATCH_E_SYNTAX);
  return GetDispID(name, id);
}

MaybeFailure CBatchEdit::IsWorkstationOnly(const std::string& text) {
  DISPID id = 0;
  std::string parameters;
  return SplitAndResolve(text, id, parameters);
}

MaybeFailure CBatchEdit::GetCommandType(const std::string& text, int32_t& commandType) {
  DISPID id = 0;
  std::string parameters;
  if (MaybeFailure f = SplitAndResolve(text, id, parameters)) return f;
  int32_t type = kCommandTypeDefault;
  std::string expanded;
  if (!ExpandReferences(parameters, m_pVariables, type, expanded)) {
    return FixedError(BATCH_E_SYNTAX);
  }
  if (id == DISPID_QueryUser ||
      (id == DISPID_DiscoveryVariable && expanded.rfind("PromptUser", 0) == 0)) {
    type = kCommandTypePrompting;
  }
  commandType = type;
  return std::nullopt;
}

}  // namespace pkbatch
