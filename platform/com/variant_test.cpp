#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include "platform/com/bstr.h"

namespace platform::com {
namespace {

VARIANT Make(VARTYPE vt, int64_t bits) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  v.llVal = bits;
  return v;
}

TEST(Variant, ConvertsArgumentsToTextAsAutomationDoes) {
  VARIANT r8 = Make(VT_R8, 0);
  r8.dblVal = 2.5;
  VARIANT boolTrue = Make(VT_BOOL, 0);
  boolTrue.boolVal = -1;
  LONG byRefLong = -42;
  VARIANT refLong = Make(VT_I4 | VT_BYREF, 0);
  refLong.plVal = &byRefLong;
  struct Case {
    VARIANT value;
    const char* text;
  } cases[] = {
      {Make(VT_EMPTY, 0), ""},          {Make(VT_I4, -7), "-7"},
      {Make(VT_UI1, 200), "200"},       {Make(VT_I2, 0xFFFF), "-1"},
      {Make(VT_UI4, 0xFFFFFFFF), "4294967295"}, {boolTrue, "-1"},
      {Make(VT_BOOL, 0), "0"},          {r8, "2.5"},
      {refLong, "-42"},
  };
  for (const Case& c : cases) {
    std::string text = "unchanged";
    EXPECT_EQ(VariantToAnsi(c.value, text), S_OK) << c.text;
    EXPECT_EQ(text, c.text);
  }
}

TEST(Variant, StringsByValueAndByReference) {
  Bstr s(BstrAllocAnsi("C:\\DIR"));
  VARIANT byValue = Make(VT_BSTR, 0);
  byValue.bstrVal = s.get();
  BSTR held = s.get();
  VARIANT byRef = Make(VT_BSTR | VT_BYREF, 0);
  byRef.pbstrVal = &held;
  std::string a, b;
  EXPECT_EQ(VariantToAnsi(byValue, a), S_OK);
  EXPECT_EQ(VariantToAnsi(byRef, b), S_OK);
  EXPECT_EQ(a, "C:\\DIR");
  EXPECT_EQ(b, "C:\\DIR");
}

// Script engines pass a variable as a reference to the VARIANT holding it.
TEST(Variant, AVariantReferredToIsReadThroughItsReference) {
  Bstr s(BstrAllocAnsi("C, -1"));
  VARIANT held = Make(VT_BSTR, 0);
  held.bstrVal = s.get();
  VARIANT ref = Make(VT_VARIANT | VT_BYREF, 0);
  ref.pvarVal = &held;
  std::string text;
  EXPECT_EQ(VariantToAnsi(ref, text), S_OK);
  EXPECT_EQ(text, "C, -1");

  VARIANT heldEmpty = Make(VT_EMPTY, 0);
  VARIANT refEmpty = Make(VT_VARIANT | VT_BYREF, 0);
  refEmpty.pvarVal = &heldEmpty;
  text = "unchanged";
  EXPECT_EQ(VariantToAnsi(refEmpty, text), S_OK);
  EXPECT_EQ(text, "");

  IUnknown* unknown = reinterpret_cast<IUnknown*>(&held);  // never called
  VARIANT heldObject = Make(VT_UNKNOWN, 0);
  heldObject.punkVal = unknown;
  VARIANT refObject = Make(VT_VARIANT | VT_BYREF, 0);
  refObject.pvarVal = &heldObject;
  IUnknown* got = nullptr;
  EXPECT_EQ(VariantToUnknown(refObject, got), S_OK);
  EXPECT_EQ(got, unknown);

  // A null reference, and a reference to another reference, are no value.
  VARIANT null = Make(VT_VARIANT | VT_BYREF, 0);
  VARIANT twice = Make(VT_VARIANT | VT_BYREF, 0);
  twice.pvarVal = &ref;
  for (const VARIANT* bad : {&null, &twice}) {
    EXPECT_EQ(VariantToAnsi(*bad, text), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantToUnknown(*bad, got), DISP_E_BADVARTYPE);
  }
}

TEST(Variant, RejectsWhatHasNoText) {
  std::string text;
  EXPECT_EQ(VariantToAnsi(Make(VT_NULL, 0), text), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantToAnsi(Make(VT_UNKNOWN, 0), text), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantToAnsi(Make(VT_ERROR, 0), text), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantToAnsi(Make(VT_BSTR | VT_BYREF, 0), text), DISP_E_BADVARTYPE);
}

}  // namespace
}  // namespace platform::com
