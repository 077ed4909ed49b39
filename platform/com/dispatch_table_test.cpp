#include "platform/com/dispatch_table.h"

#include <gtest/gtest.h>

#include "platform/com/bstr.h"

namespace platform::com {
namespace {

MemberOutcome Echo(MemberHandler&, const MemberCall& call) {
  return MemberOutcome::Text("<" + call.text + ">");
}

// Echo does its work through its table entry; the others through Call.
constexpr DispatchMember kMembers[] = {
    {"Name", 1, MemberKind::kStringProperty, ResultKind::kString, nullptr},
    {"Peer", 2, MemberKind::kUnknownProperty, ResultKind::kNone, nullptr},
    {"Echo", 10, MemberKind::kMethod, ResultKind::kString, &Echo},
    {"Length", 11, MemberKind::kMethod, ResultKind::kLong, nullptr},
    {"Fail", 12, MemberKind::kMethod, ResultKind::kNone, nullptr},
};

class Handler : public MemberHandler {
 public:
  std::string name;
  MemberOutcome Call(const MemberCall& call) override {
    switch (call.member.id) {
      case 1:
        if (call.isPut) name = call.text;
        return MemberOutcome::Text(name);
      case 2: return MemberOutcome::Done();
      case 11: return MemberOutcome::Number(static_cast<LONG>(call.text.size()));
      default:
        if (call.text == "bare") return MemberOutcome::Status(S_FALSE);
        return MemberOutcome::Raise({0xFF91, call.text, call.text == "fixed" ? 0x603F3u : 0u});
    }
  }
  ExceptionOrigin Origin() override { return {"APP", "C:\\APP.HLP"}; }
};

struct Fixture : ::testing::Test {
  DispatchTable table{kMembers};
  Handler handler;
  VARIANT arg{};
  VARIANT result{};
  EXCEPINFO info{};
  UINT argErr = 99;
  DISPID putId = DISPID_PROPERTYPUT;

  HRESULT Call(DISPID id, WORD flags, UINT args, UINT named = 0) {
    VariantClear(&result);
    ClearExcepInfo(&info);
    DISPPARAMS params{&arg, named ? &putId : nullptr, args, named};
    return InvokeMember(table, handler, id, flags, &params, &result, &info, &argErr);
  }
  void SetText(const char* text) {
    VariantClear(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = BstrAllocAnsi(text);
  }
  ~Fixture() override {
    VariantClear(&arg);
    VariantClear(&result);
    ClearExcepInfo(&info);
  }
};

TEST_F(Fixture, NamesResolveWithoutRegardToCase) {
  OLECHAR lower[] = OLESTR("echo");
  OLECHAR unknown[] = OLESTR("Echoo");
  OLECHAR* names[] = {lower};
  DISPID ids[2] = {0, 0};
  EXPECT_EQ(table.GetIDsOfNames(IID_NULL, names, 1, ids), S_OK);
  EXPECT_EQ(ids[0], 10);
  names[0] = unknown;
  EXPECT_EQ(table.GetIDsOfNames(IID_NULL, names, 1, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_UNKNOWN);
  OLECHAR* withArgName[] = {lower, unknown};
  EXPECT_EQ(table.GetIDsOfNames(IID_NULL, withArgName, 2, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 10);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  EXPECT_EQ(table.GetIDsOfNames(IID_IDispatch, names, 1, ids), DISP_E_UNKNOWNINTERFACE);
}

TEST_F(Fixture, MethodsTakeOneConvertedArgumentAndAnswerInTheirType) {
  SetText("x");
  ASSERT_EQ(Call(10, DISPATCH_METHOD, 1), S_OK);
  EXPECT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(BstrToAnsi(result.bstrVal), "<x>");
  VariantClear(&arg);
  arg.vt = VT_I4;
  arg.lVal = 12345;
  ASSERT_EQ(Call(11, DISPATCH_METHOD | DISPATCH_PROPERTYGET, 1), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 5);
  // The member sees a zero-terminated text.
  VariantClear(&arg);
  arg.vt = VT_BSTR;
  arg.bstrVal = BstrAllocUtf16(OLESTR("ab\0cd"), 5);
  ASSERT_EQ(Call(11, DISPATCH_METHOD, 1), S_OK);
  EXPECT_EQ(result.lVal, 2);
}

TEST_F(Fixture, CallShapeErrors) {
  SetText("x");
  EXPECT_EQ(Call(1003, DISPATCH_METHOD, 1), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Call(10, DISPATCH_METHOD, 0), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(10, DISPATCH_METHOD, 1, 1), DISP_E_NONAMEDARGS);
  EXPECT_EQ(Call(10, DISPATCH_PROPERTYPUT, 1, 1), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Call(1, DISPATCH_PROPERTYPUT, 1, 0), DISP_E_PARAMNOTOPTIONAL);
  putId = 0;
  EXPECT_EQ(Call(1, DISPATCH_PROPERTYPUT, 1, 1), DISP_E_PARAMNOTFOUND);
  VariantClear(&arg);
  arg.vt = VT_ERROR;
  EXPECT_EQ(Call(10, DISPATCH_METHOD, 1), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 0u);
  EXPECT_EQ(handler.name, "");
}

TEST_F(Fixture, PropertyPutNeedsThePutNamedArgument) {
  SetText("HOST1");
  ASSERT_EQ(Call(1, DISPATCH_PROPERTYPUT, 1, 1), S_OK);
  EXPECT_EQ(result.vt, VT_EMPTY);
  ASSERT_EQ(Call(1, DISPATCH_PROPERTYGET, 0), S_OK);
  EXPECT_EQ(BstrToAnsi(result.bstrVal), "HOST1");
  VariantClear(&result);
  ASSERT_EQ(Call(2, DISPATCH_PROPERTYGET, 0), S_OK);
  EXPECT_EQ(result.vt, VT_UNKNOWN);
  EXPECT_EQ(result.punkVal, nullptr);
}

TEST_F(Fixture, ExceptionsFillExcepInfoAndBareStatusesDoNot) {
  SetText("fixed");
  ASSERT_EQ(Call(12, DISPATCH_METHOD, 1), DISP_E_EXCEPTION);
  EXPECT_EQ(info.wCode, 0xFF91);
  EXPECT_EQ(BstrToAnsi(info.bstrDescription), "fixed");
  EXPECT_EQ(BstrToAnsi(info.bstrSource), "APP");
  EXPECT_EQ(BstrToAnsi(info.bstrHelpFile), "C:\\APP.HLP");
  EXPECT_EQ(info.dwHelpContext, 0x603F3u);
  EXPECT_EQ(info.scode, E_UNEXPECTED);
  ClearExcepInfo(&info);

  SetText("formatted");
  ASSERT_EQ(Call(12, DISPATCH_METHOD, 1), DISP_E_EXCEPTION);
  EXPECT_EQ(info.bstrHelpFile, nullptr);
  EXPECT_EQ(info.dwHelpContext, 0u);
  ClearExcepInfo(&info);

  SetText("bare");
  EXPECT_EQ(Call(12, DISPATCH_METHOD, 1), S_FALSE);
  EXPECT_EQ(info.bstrDescription, nullptr);
  EXPECT_EQ(info.wCode, 0);
}

}  // namespace
}  // namespace platform::com
