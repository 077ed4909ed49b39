// The package-script component as a JScript client sees it: created by its
// ProgID, called through IDispatch without a host client (a script cannot
// implement the client interfaces), so only what needs no client is called.
// Prints every result and exits 1 when any differs from what is expected.
// Run: cscript //nologo batch_editor.js [FILE] (FILE: a file written after
// 1970 for VerifyFileDateTime; default C:\windows\win.ini).
var newerFile = WScript.Arguments.length > 0 ? WScript.Arguments(0) : "C:\\windows\\win.ini";
var object = new ActiveXObject("BatchEditor.ZEV_Batch");
var differences = 0;

// The script engines report the status field of the component's exception
// (E_UNEXPECTED) as the error number; the component's own 16-bit code
// travels beside it in the exception's code field, which JScript does not
// show.
var E_UNEXPECTED = -2147418113;
var DISP_E_UNKNOWNNAME = -2147352570;
var NOT_SUPPORTED = -2146827850;  // JScript's own error 438

function check(what, got, expected) {
  var same = got === expected;
  WScript.Echo((same ? "ok   " : "DIFF ") + what + ": " + got + (same ? "" : "  (expected " + expected + ")"));
  if (!same) ++differences;
}

// Calls `call`; `expected` is a value, or {number, description} for an error.
function expect(what, call, expected) {
  var got;
  try {
    got = call();
  } catch (e) {
    if (typeof expected !== "object") {
      check(what, "error " + e.number + " " + e.description, expected);
      return;
    }
    check(what + " number", e.number, expected.number);
    check(what + " description", e.description, expected.description);
    return;
  }
  if (typeof expected === "object") {
    check(what, "returned " + got, "error " + expected.number + " " + expected.description);
    return;
  }
  check(what, got, expected);
}

// An error the checks do not catch ends the script with status 2, not 0:
// cscript under Wine prints no uncaught error and exits 0 for it.
try {
  // LocalName both ways.
  expect("LocalName at first", function () { return object.LocalName; }, "");
  object.LocalName = "WS01";
  expect("LocalName set", function () { return object.LocalName; }, "WS01");
  object.LocalName = "";
  expect("LocalName cleared", function () { return object.LocalName; }, "");

  var syntax = { number: E_UNEXPECTED, description: "There is a syntax error in the following command: %s" };
  var unknownName = { number: DISP_E_UNKNOWNNAME, description: "" };
  var commandTypes = [
    ["QueryUser, 1.00.00, 3, -abc", 6],
    ["PromptUser, x, -V, Text, Yes/No", 3],
    ["DiscoveryVariable, x, -PromptUser, V, Text, Yes/No", 6],
    ["DiscoveryVariable, x, - PromptUser, V, Text, Yes/No", 3],
    ["Translate, -x", 3],
    ["translate, -x", 3],
    ["IsDiskSpace, -OK", 3],
    ["Translate -x", syntax],
    ["Bogus, -x", unknownName]
  ];
  for (var i = 0; i < commandTypes.length; ++i) {
    var line = commandTypes[i][0];
    expect("GetCommandType(" + line + ")", function () { return object.GetCommandType(line); },
           commandTypes[i][1]);
  }

  // A line of another component is not this one's to translate.
  expect("Translate(another component's line)", function () {
    return object.Translate("OLE_OA1, SystemEditor, WriteLine, 1.00.00, 20, -X");
  }, unknownName);

  expect("GetTargetFiles", function () { return object.GetTargetFiles("COPY A B"); }, "");
  expect("GetBackupFiles", function () { return object.GetBackupFiles("COPY A B"); }, "");
  expect("GetUndoScript", function () { return object.GetUndoScript(""); }, "");
  // A version that differs ends the call with S_FALSE, which is no failure to
  // a script: both calls return.
  expect("VerifyVersion(1.00.00)", function () { return object.VerifyVersion("1.00.00"); }, undefined);
  expect("VerifyVersion(1.00.01)", function () { return object.VerifyVersion("1.00.01"); }, undefined);

  // Numbered errors.
  expect("MinimumDiskSpace(C, -1)", function () { return object.MinimumDiskSpace("C, -1"); },
         { number: E_UNEXPECTED, description: "Not enough disk space on the destination node" });
  expect("IsDiskSpace(OK, 1:, 100)", function () { return object.IsDiskSpace("OK, 1:, 100"); },
         { number: E_UNEXPECTED,
           description: "Unable to get disk space information.  \"1:\" does not contain a valid drive specification." });
  expect("IsDiskSpace(OK, S:, 100)", function () { return object.IsDiskSpace("OK, S:, 100"); },
         { number: E_UNEXPECTED,
           description: "Invalid drive specified for disk space requirement test.  Drive S: is a CD-ROM drive." });
  expect("VerifyFileDateTime(a newer file)", function () {
    return object.VerifyFileDateTime(newerFile + ", 0");
  }, { number: E_UNEXPECTED,
       description: "The file at the destination node was more recent then the date/time specified" });
  expect("an unknown member", function () { return object.NoSuchMember("x"); },
         { number: NOT_SUPPORTED, description: "Object doesn't support this property or method" });

} catch (e) {
  WScript.Echo("stopped by error " + e.number + ": " + e.description);
  WScript.Quit(2);
}

WScript.Echo(differences ? differences + " difference(s)" : "all as expected");
WScript.Quit(differences ? 1 : 0);
