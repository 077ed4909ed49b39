// CBatchEdit: the automation object of PKBAT32. The host creates it through
// the class factory, hands it a client object (Client) and the name of the
// computer a package runs on (LocalName), and calls one member per script
// command with one text argument.
#pragma once

#include <atomic>
#include <string>

#include "platform/com/dispatch_table.h"
#include "platform/com/interfaces.h"
#include "pkbatch/batch_dispid.h"
#include "pkbatch/batch_error.h"
#include "pkbatch/host_interfaces.h"

namespace pkbatch {

using platform::com::BOOL;
using platform::com::DISPID;
using platform::com::DISPPARAMS;
using platform::com::EXCEPINFO;
using platform::com::HRESULT;
using platform::com::LCID;
using platform::com::OLECHAR;
using platform::com::UINT;
using platform::com::ULONG;
using platform::com::VARIANT;
using platform::com::WORD;

// {F4F9A671-C414-1068-A7B9-0000C09BEE56}: the class and its dispatch interface.
constexpr GUID CLSID_CBatchEdit = {
    0xF4F9A671, 0xC414, 0x1068, {0xA7, 0xB9, 0x00, 0x00, 0xC0, 0x9B, 0xEE, 0x56}};
constexpr const char* kBatchEditProgId = "BatchEditor.ZEV_Batch";

class CBatchEdit final : public platform::com::IDispatch, private platform::com::MemberHandler {
 public:
  // A new object queried for `iid`; it holds one module lock while it lives.
  static HRESULT Create(const GUID& iid, void** out);
  // The member table in dispatch-map order, each member with its work.
  static const platform::com::DispatchTable& DispatchTable();

  HRESULT STDMETHODCALLTYPE QueryInterface(const GUID& iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, platform::com::ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(const GUID& iid, OLECHAR** names, UINT count, LCID lcid,
                        DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, const GUID& iid, LCID lcid, WORD flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;

  // Command name -> command identifier through this object's own name
  // lookup; a failed lookup is its status.
  MaybeFailure GetDispID(const std::string& name, DISPID& id);

  // Members, each on its own copy of the argument.
  MaybeFailure VerifyVersion(const std::string& version);
  MaybeFailure IsWorkstationOnly(const std::string& text);
  MaybeFailure GetCommandType(const std::string& text, int32_t& commandType);
  MaybeFailure Translate(const std::string& line, std::string& translated);
  MaybeFailure MinimumDiskSpace(const std::string& parameters);
  MaybeFailure VerifyFileDateTime(const std::string& parameters);
  MaybeFailure IsDiskSpace(const std::string& parameters);
  MaybeFailure QueryUser(const std::string& parameters);
  MaybeFailure PromptUser(const std::string& parameters);
  MaybeFailure GlobalVariablePrompt(const std::string& parameters);
  // Discovery: each stores its answer under "~" + the variable it is given.
  MaybeFailure FindDirectory(const std::string& parameters);
  MaybeFailure FindDriveWithDiskSpace(const std::string& parameters);
  MaybeFailure GetDriveTypeString(const std::string& parameters);
  MaybeFailure GetFileInfo(const std::string& parameters);
  MaybeFailure GetRegistryInfo(const std::string& parameters);
  // Routes "sub-command, parameters" to the member that answers it.
  platform::com::MemberOutcome DiscoveryVariable(const std::string& parameters);

  // Run-time substitution with this object's host and local name.
  char GetPathSeparator();
  MaybeFailure ExpandVariables(std::string& text);
  MaybeFailure ResolveMapToLetter(std::string& text);
  // ExpandVariables, then ResolveMapToLetter: what every run-time command
  // does to its whole parameter text first.
  MaybeFailure Substitute(std::string& text);

 private:
  CBatchEdit();
  ~CBatchEdit();

  using MemberCall = platform::com::MemberCall;
  using MemberOutcome = platform::com::MemberOutcome;
  static const platform::com::DispatchMember kMembers[];
  // A member that returns nothing: done, or its failure.
  static MemberOutcome Completed(const MaybeFailure& failure);
  // The table's work of the members: one of the text members above, or
  // what a member does besides.
  template <MaybeFailure (CBatchEdit::*member)(const std::string&)>
  static MemberOutcome Perform(MemberHandler& object, const MemberCall& call);
  static MemberOutcome LocalNameProperty(MemberHandler& object, const MemberCall& call);
  static MemberOutcome ClientProperty(MemberHandler& object, const MemberCall& call);
  static MemberOutcome GetCommandTypeMethod(MemberHandler& object, const MemberCall& call);
  static MemberOutcome TranslateMethod(MemberHandler& object, const MemberCall& call);
  static MemberOutcome DiscoveryVariableMethod(MemberHandler& object, const MemberCall& call);

  platform::com::ExceptionOrigin Origin() override;
  void SetClient(platform::com::IUnknown* client);
  void ReleaseClient();
  // Splits a command-and-parameter text and resolves its command name.
  MaybeFailure SplitAndResolve(const std::string& text, DISPID& id, std::string& parameters);
  // The two paths of Translate after the announcement.
  MaybeFailure PromptAdministrator(const std::string& parameters);
  MaybeFailure TranslateGeneral(const std::string& line, std::string& translated);
  // Stores a discovery answer; without a client nothing is stored.
  void StoreAnswer(const std::string& variable, const std::string& answer);

  std::string m_strLocalName;
  IScriptVariables* m_pVariables = nullptr;
  IPathMapping* m_pPathMapping = nullptr;
  std::atomic<ULONG> refs_{0};
};

}  // namespace pkbatch
