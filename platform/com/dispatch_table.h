// The automation side of an object: a table of members (name, DISPID,
// kind), name lookup without regard to case, and Invoke for members that
// take one string argument and properties of string or interface type.
// Members report failures as automation exceptions (code, text, help
// context) or as bare statuses; Invoke turns them into its result and the
// EXCEPINFO record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/com/interfaces.h"
#include "platform/com/variant.h"

namespace platform::com {

enum class MemberKind { kMethod, kStringProperty, kUnknownProperty };
enum class ResultKind { kNone, kString, kLong };

class MemberHandler;
struct MemberCall;
struct MemberOutcome;
// A member's work, called with the object whose table holds the member.
using MemberFunction = MemberOutcome (*)(MemberHandler& object, const MemberCall& call);

struct DispatchMember {
  const char* name;
  DISPID id;
  MemberKind kind;
  ResultKind result;  // methods only
  // Null: the object's Call does the member's work.
  MemberFunction function = nullptr;
};

struct AutomationException {
  WORD code = 0;
  std::string description;
  DWORD helpContext = 0;
};

// What a member call produced.
struct MemberOutcome {
  HRESULT status = S_OK;  // a bare status when no exception is raised
  std::optional<AutomationException> exception;
  std::string text;
  LONG number = 0;
  IUnknown* object = nullptr;  // property get: an owned reference, or null

  static MemberOutcome Done() { return {}; }
  static MemberOutcome Text(std::string t) { MemberOutcome o; o.text = std::move(t); return o; }
  static MemberOutcome Number(LONG n) { MemberOutcome o; o.number = n; return o; }
  static MemberOutcome Status(HRESULT hr) { MemberOutcome o; o.status = hr; return o; }
  static MemberOutcome Raise(AutomationException e) {
    MemberOutcome o;
    o.exception = std::move(e);
    return o;
  }
};

// One call as the member sees it.
struct MemberCall {
  const DispatchMember& member;
  bool isPut = false;
  std::string text;            // the string argument, cut at its first NUL
  IUnknown* object = nullptr;  // the interface argument of a put (borrowed)
};

// Who raises: the source and the help file an exception names.
struct ExceptionOrigin {
  std::string source;
  std::string helpFile;  // named only when the help context is not 0
};

class DispatchTable {
 public:
  explicit DispatchTable(std::span<const DispatchMember> members) : members_(members) {}

  std::span<const DispatchMember> members() const { return members_; }
  const DispatchMember* Find(DISPID id) const;
  const DispatchMember* FindByName(std::u16string_view name) const;

  // IDispatch::GetIDsOfNames: names[0] is the member; the rest would be
  // argument names, and no member has named arguments.
  HRESULT GetIDsOfNames(const GUID& iid, OLECHAR** names, UINT count, DISPID* ids) const;

 private:
  std::span<const DispatchMember> members_;
};

class MemberHandler {
 public:
  // The work of a member whose table entry names no function.
  virtual MemberOutcome Call(const MemberCall& call) {
    (void)call;
    return MemberOutcome::Status(DISP_E_MEMBERNOTFOUND);
  }
  virtual ExceptionOrigin Origin() = 0;

 protected:
  ~MemberHandler() = default;
};

// IDispatch::Invoke over a table. Never throws.
HRESULT InvokeMember(const DispatchTable& table, MemberHandler& handler, DISPID id, WORD flags,
                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);

}  // namespace platform::com
