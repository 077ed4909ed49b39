#include "pkbatch/batch_edit.h"

#include <new>

#include "platform/text.h"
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

// LocalName and Client take 1 and 2 from their place at the head.
constexpr DispatchMember kMembers[] = {
    {"LocalName", DISPID_LocalName, MemberKind::kStringProperty, kString},
    {"Client", DISPID_Client, MemberKind::kUnknownProperty, kNone},
    {"GetCommandType", DISPID_GetCommandType, kMethod, kLong},
    {"VerifyVersion", DISPID_VerifyVersion, kMethod, kNone},
    {"Translate", DISPID_Translate, kMethod, kString},
    {"GetTargetFiles", DISPID_GetTargetFiles, kMethod, kString},
    {"GetBackupFiles", DISPID_GetBackupFiles, kMethod, kString},
    {"GetUndoScript", DISPID_GetUndoScript, kMethod, kString},
    {"IsWorkstationOnly", DISPID_IsWorkstationOnly, kMethod, kNone},
    {"QueryUser", DISPID_QueryUser, kMethod, kNone},
    {"MinimumDiskSpace", DISPID_MinimumDiskSpace, kMethod, kNone},
    {"VerifyFileDateTime", DISPID_VerifyFileDateTime, kMethod, kNone},
    {"GlobalVariablePrompt", DISPID_GlobalVariablePrompt, kMethod, kNone},
    {"DiscoveryVariable", DISPID_DiscoveryVariable, kMethod, kNone},
    {"FindDirectory", DISPID_FindDirectory, kMethod, kNone},
    {"FindDrive", DISPID_FindDrive, kMethod, kNone},
    {"GetFileInfo", DISPID_GetFileInfo, kMethod, kNone},
    {"GetRegistryInfo", DISPID_GetRegistryInfo, kMethod, kNone},
    {"IsDiskSpace", DISPID_IsDiskSpace, kMethod, kNone},
    {"PromptUser", DISPID_PromptUser, kMethod, kNone},
    {"GetDriveTypeString", DISPID_GetDriveTypeString, kMethod, kNone},
    {"FindDriveWithDiskSpace", DISPID_FindDriveWithDiskSpace, kMethod, kNone},
    {"LogInformation", DISPID_LogInformation, kMethod, kNone},
    {"LogWarning", DISPID_LogWarning, kMethod, kNone},
    {"LogError", DISPID_LogError, kMethod, kNone},
};

constexpr const char* kVersion = "1.00.00";
// The wide buffer of a name lookup holds 32 characters with its terminator.
constexpr size_t kMaxCommandNameLength = 31;

// Members whose work is not available in this build end like the log
// members: DISP_E_EXCEPTION without exception information.
MemberOutcome NotAvailable() { return MemberOutcome::Status(com::DISP_E_EXCEPTION); }

// A member that returns nothing: done, or its failure.
MemberOutcome Completed(const MaybeFailure& failure) {
  return failure ? ToOutcome(*failure) : MemberOutcome::Done();
}

}  // namespace

const com::DispatchTable& BatchEditDispatchTable() {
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

HRESULT CBatchEdit::QueryInterface(const GUID& iid, void** out) {
  if (out == nullptr) return com::E_POINTER;
  if (iid == com::IID_IUnknown || iid == com::IID_IDispatch || iid == CLSID_CBatchEdit) {
    *out = static_cast<com::IDispatch*>(this);
    AddRef();
    return com::S_OK;
  }
  *out = nullptr;
  return com::E_NOINTERFACE;
}

ULONG CBatchEdit::AddRef() { return refs_.fetch_add(1) + 1; }

ULONG CBatchEdit::Release() {
  ULONG left = refs_.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return left;
}

HRESULT CBatchEdit::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return com::E_POINTER;
  *count = 0;
  return com::S_OK;
}

HRESULT CBatchEdit::GetTypeInfo(UINT, LCID, com::ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return com::TYPE_E_ELEMENTNOTFOUND;
}

HRESULT CBatchEdit::GetIDsOfNames(const GUID& iid, OLECHAR** names, UINT count, LCID,
                                  DISPID* ids) {
  return BatchEditDispatchTable().GetIDsOfNames(iid, names, count, ids);
}

HRESULT CBatchEdit::Invoke(DISPID id, const GUID& iid, LCID, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
  if (!(iid == com::IID_NULL)) return com::DISP_E_UNKNOWNINTERFACE;
  // Keeps the object alive should a member drop the last outside reference.
  AddRef();
  HRESULT hr = com::InvokeMember(BatchEditDispatchTable(), *this, id, flags, params, result,
                                 excepInfo, argErr);
  Release();
  return hr;
}

com::ExceptionOrigin CBatchEdit::Origin() {
  return {kAppName, HelpFilePath()};
}

MemberOutcome CBatchEdit::Call(const MemberCall& call) {
  switch (call.member.id) {
    case DISPID_LocalName:
      if (call.isPut) m_strLocalName = call.text;
      return MemberOutcome::Text(m_strLocalName);
    case DISPID_Client:
      // The client is never handed back.
      if (call.isPut) SetClient(call.object);
      return MemberOutcome::Done();
    default:
      return CallMethod(call.member.id, call.text);
  }
}

MemberOutcome CBatchEdit::CallMethod(DISPID id, const std::string& argument) {
  switch (id) {
    case DISPID_VerifyVersion: {
      if (MaybeFailure f = VerifyVersion(argument)) return ToOutcome(*f);
      return MemberOutcome::Done();
    }
    case DISPID_GetTargetFiles:
    case DISPID_GetBackupFiles:
    case DISPID_GetUndoScript:
      // A command of this component writes and backs up no files and needs
      // no undo script.
      return MemberOutcome::Text("");
    case DISPID_IsWorkstationOnly: {
      if (MaybeFailure f = IsWorkstationOnly(argument)) return ToOutcome(*f);
      return MemberOutcome::Done();
    }
    case DISPID_GetCommandType: {
      int32_t type = 0;
      if (MaybeFailure f = GetCommandType(argument, type)) return ToOutcome(*f);
      return MemberOutcome::Number(type);
    }
    case DISPID_Translate: {
      std::string translated;
      if (MaybeFailure f = Translate(argument, translated)) return ToOutcome(*f);
      return MemberOutcome::Text(std::move(translated));
    }
    case DISPID_MinimumDiskSpace: {
      if (MaybeFailure f = MinimumDiskSpace(argument)) return ToOutcome(*f);
      return MemberOutcome::Done();
    }
    case DISPID_VerifyFileDateTime: {
      if (MaybeFailure f = VerifyFileDateTime(argument)) return ToOutcome(*f);
      return MemberOutcome::Done();
    }
    case DISPID_IsDiskSpace: {
      if (MaybeFailure f = IsDiskSpace(argument)) return ToOutcome(*f);
      return MemberOutcome::Done();
    }
    case DISPID_QueryUser: {
      if (MaybeFailure f = QueryUser(argument)) return ToOutcome(*f);
      return MemberOutcome::Done();
    }
    case DISPID_PromptUser: {
      if (MaybeFailure f = PromptUser(argument)) return ToOutcome(*f);
      return MemberOutcome::Done();
    }
    case DISPID_GlobalVariablePrompt: {
      if (MaybeFailure f = GlobalVariablePrompt(argument)) return ToOutcome(*f);
      return MemberOutcome::Done();
    }
    case DISPID_LogInformation:
    case DISPID_LogWarning:
    case DISPID_LogError:
      // This component writes no log.
      return MemberOutcome::Status(com::DISP_E_EXCEPTION);
    case DISPID_FindDrive:
      // The same command as FindDriveWithDiskSpace.
      return CallMethod(DISPID_FindDriveWithDiskSpace, argument);
    case DISPID_FindDriveWithDiskSpace:
      return Completed(FindDriveWithDiskSpace(argument));
    case DISPID_FindDirectory:
      return Completed(FindDirectory(argument));
    case DISPID_GetDriveTypeString:
      return Completed(GetDriveTypeString(argument));
    case DISPID_GetFileInfo:
      return Completed(GetFileInfo(argument));
    case DISPID_GetRegistryInfo:
      return Completed(GetRegistryInfo(argument));
    case DISPID_DiscoveryVariable:
      return DiscoveryVariable(argument);
    default:
      return NotAvailable();
  }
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
  std::u16string wide = platform::AnsiToUtf16(name);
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
