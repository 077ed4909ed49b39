// palimar script run FILE [--var NAME=VALUE]... [--vars FILE] [--json] [--trace]
// palimar script translate FILE [--var NAME=VALUE]... [--vars FILE]
// palimar script check FILE [--var NAME=VALUE]... [--vars FILE] [--json]
#include "tools/script_commands.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "suite/host/batch_object.h"
#include "suite/host/script_check.h"
#include "suite/host/script_file.h"
#include "suite/host/script_host.h"
#include "suite/host/script_runner.h"
#include "suite/host/variables_file.h"
#include "tools/command_line.h"
#include "tools/json_output.h"

namespace palimar_tool {

const char kScriptRunSynopsis[] =
    "FILE [--var NAME=VALUE]... [--vars FILE] [--json] [--trace]";
const char kScriptRunSummary[] = "Run a package script on this computer and print its answers.";
const char kScriptRunHelp[] =
    "FILE is a package script: one command line a line (CR LF or LF, Windows-1252),\n"
    "  OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 14, -ROOM, C:, 2048\n"
    "blank lines and lines starting with ';' ignored. Each line of the BatchEditor\n"
    "component is carried out by the package-script component (created by its ProgID, so\n"
    "run 'palimar register' once first); lines of the suite's other components are\n"
    "reported as skipped. A length field that disagrees with the parameters is a warning.\n"
    "The first failing line stops the run: its number, command and error go to stderr.\n"
    "At the end the variables the script stored are printed as NAME=VALUE lines, also\n"
    "after a failure. Prompting references \"%[?...]\" are asked through the user\n"
    "interface when there is one, else stay unresolved. The commands, what each stores\n"
    "and the errors it raises are described in docs/package-scripts.md (installed in\n"
    "share/doc/palimar/docs/).\n\n"
    "Options:\n"
    "  --var NAME=VALUE  define a variable before the run (repeatable)\n"
    "  --vars FILE       define variables from NAME=VALUE lines (';' comments)\n"
    "  --json            print one JSON document instead of NAME=VALUE lines\n"
    "  --trace           say on stderr each line as it runs ('line N: run ...'), as it\n"
    "                    ran with the host's values and paths put in ('as run: ...'),\n"
    "                    and the answers it stored ('stored NAME=VALUE') or its error\n"
    "  --help            show this text\n\n"
    "Exit status: 0 all lines ran; 2 QueryUser refused; 3 QueryUser postponed; 4 a\n"
    "command stopped the package (any other error); 5 wrong arguments, an unreadable\n"
    "script or a line that is no command line of the component; 6 the component could\n"
    "not be created; 7 an answer was longer than the 4095 characters a variable holds:\n"
    "the run ends after its line, and its variable is no longer defined.\n";

const char kScriptTranslateSynopsis[] = "FILE [--var NAME=VALUE]... [--vars FILE]";
const char kScriptTranslateSummary[] =
    "Translate a package script for distribution (the administrator's side).";
const char kScriptTranslateHelp[] =
    "Every BatchEditor line of FILE goes through the component's Translate: the values\n"
    "the host knows are filled in, paths on this computer's drives become network paths\n"
    "wrapped in MapToLetter$(...), and the length field is recomputed. Other lines are\n"
    "copied. The distributable script goes to stdout (CR LF line ends); the variables\n"
    "its commands will define (announced by the component) are listed on stderr.\n"
    "NETWORKNAME, the name this computer's local drives are given in network paths,\n"
    "defaults to the computer name.\n\n"
    "Options:\n"
    "  --var NAME=VALUE  define a variable (repeatable)\n"
    "  --vars FILE       define variables from NAME=VALUE lines (';' comments)\n"
    "  --help            show this text\n\n"
    "Exit status as for 'palimar script run': 0 translated; 4 a line could not be\n"
    "translated; 5 wrong arguments or a bad line; 6 the component could not be created;\n"
    "7 an answer was longer than a variable holds.\n";

const char kScriptCheckSynopsis[] = "FILE [--var NAME=VALUE]... [--vars FILE] [--json]";
const char kScriptCheckSummary[] =
    "Check a package script without running it: what would fail or surprise, by line.";
const char kScriptCheckHelp[] =
    "Reads FILE as 'palimar script run' does and runs none of its commands. Reports, as\n"
    "'line N: ...' on stdout: a line that is no command line of the component, an\n"
    "unknown command or version, a length field that disagrees with the parameters,\n"
    "too few parameters, a word of a command's fields in the wrong case or unknown\n"
    "('yes/no' for Yes/No, a registry root, a GetFileInfo operation), a field written\n"
    "without the blank that the command skips unread ('V,HKEY_USERS' reads as\n"
    "'KEY_USERS'), a reference to a variable that no earlier line, --var or --vars\n"
    "defines, and a reference given to a command that does not expand it\n"
    "(GetDriveTypeString, GetRegistryInfo, GlobalVariablePrompt). Lines of the suite's\n"
    "other components are not checked. Command names are looked up in the component,\n"
    "so run 'palimar register' once first.\n\n"
    "Options:\n"
    "  --var NAME=VALUE  a variable the host defines before the run (repeatable)\n"
    "  --vars FILE       variables from NAME=VALUE lines (';' comments)\n"
    "  --json            print one JSON document: script, exitCode, findings\n"
    "  --help            show this text\n\n"
    "Exit status: 0 no findings; 1 findings; 5 wrong arguments or an unreadable script;\n"
    "6 the component could not be created.\n";

namespace {

using suite_host::ScriptHost;

constexpr int kUsage = suite_host::kScriptBadInput;

struct ScriptArguments {
  std::string file;
  bool json = false;
  bool trace = false;
  suite_host::VariableDefinitions variables;
};

// The options beyond --var and --vars that a script command takes.
enum class Extras { kNone, kJson, kJsonAndTrace };

std::optional<ScriptArguments> ParseArguments(const std::vector<std::string>& args, Extras extras,
                                              const char* command, const char* synopsis,
                                              std::ostream& err) {
  const std::string who = std::string("palimar script ") + command;
  const Operands script{1, 1, synopsis};
  std::optional<CommandLine> line;
  switch (extras) {
    case Extras::kNone:
      line = CommandLine::Parse(args, {{"--var", true}, {"--vars", true}}, who, script, err);
      break;
    case Extras::kJson:
      line = CommandLine::Parse(args, {{"--var", true}, {"--vars", true}, {"--json"}}, who, script,
                                err);
      break;
    case Extras::kJsonAndTrace:
      line = CommandLine::Parse(
          args, {{"--var", true}, {"--vars", true}, {"--json"}, {"--trace"}}, who, script, err);
      break;
  }
  if (!line) return std::nullopt;
  ScriptArguments parsed;
  // In the order given, so that a later definition of a name wins.
  for (const auto& [name, value] : line->options()) {
    const std::string ansi = platform::Utf8ToAnsi(value);
    if (name == "--var" && !suite_host::AddVariableDefinition(ansi, parsed.variables)) {
      err << who << ": --var: '" << platform::AnsiToUtf8(ansi) << "' is not NAME=VALUE\n";
      return std::nullopt;
    }
    std::string error;
    if (name == "--vars" && !suite_host::ReadVariablesFile(value, parsed.variables, error)) {
      err << who << ": " << error << "\n";
      return std::nullopt;
    }
  }
  parsed.json = line->Has("--json");
  parsed.trace = line->Has("--trace");
  parsed.file = line->operands()[0];
  return parsed;
}

bool DefineAll(const ScriptArguments& parsed, ScriptHost& host, std::ostream& err,
               const char* command) {
  for (const auto& [name, value] : parsed.variables) {
    if (!host.Define(name, value)) {
      err << "palimar script " << command << ": variable '" << platform::AnsiToUtf8(name)
          << "': a name holds no '[', ']' or '=', a value at most " << ScriptHost::kMaxValueLength
          << " characters\n";
      return false;
    }
  }
  return true;
}

// The component with `host` as its client, or nullptr after a message.
std::unique_ptr<suite_host::BatchObject> Activate(ScriptHost& host, bool localName,
                                                  std::ostream& err, const char* command) {
  std::unique_ptr<suite_host::BatchObject> object;
  const auto hr = suite_host::BatchObject::Create(platform::CurrentRegistry(), object);
  if (!object) {
    err << "palimar script " << command << ": cannot create " << suite_host::kBatchEditorProgId
        << ": " << suite_host::StatusText(hr) << "; run 'palimar register' on this machine first\n";
    return nullptr;
  }
  auto status = object->SetClient(host.unknown());
  if (status == 0 && localName) {
    status = object->SetLocalName(platform::CurrentEnv().GetComputerName());
  }
  if (status != 0) {
    err << "palimar script " << command
        << ": the component refused its client: " << suite_host::StatusText(status) << "\n";
    return nullptr;
  }
  return object;
}

// The script's lines, or nullopt after a message.
std::optional<std::vector<suite_host::ScriptLine>> LoadScript(const std::string& file,
                                                              std::ostream& err,
                                                              const char* command) {
  std::string error;
  const auto content = suite_host::ReadScriptFile(file, error);
  if (!content) {
    err << "palimar script " << command << ": " << error << "\n";
    return std::nullopt;
  }
  return suite_host::ParseScript(*content);
}

void PrintAnswers(const ScriptHost& host, const suite_host::ScriptReport& report,
                  const std::string& file, bool json, std::ostream& out) {
  if (!json) {
    for (const auto& stored : host.stored()) {
      out << platform::AnsiToUtf8(stored.name) << "=" << platform::AnsiToUtf8(stored.value) << "\n";
    }
    return;
  }
  JsonDocument document;
  document["script"] = file;
  document["exitCode"] = static_cast<int>(report.status);
  document["linesRun"] = report.ran;
  document["linesSkipped"] = report.skipped;
  JsonDocument variables = JsonDocument::object();
  for (const auto& stored : host.stored()) {
    variables[platform::AnsiToUtf8(stored.name)] = platform::AnsiToUtf8(stored.value);
  }
  document["variables"] = variables;
  if (!report.refused.empty()) {
    JsonDocument refused = JsonDocument::array();
    for (const auto& answer : report.refused) {
      JsonDocument entry;
      entry["line"] = answer.line;
      entry["variable"] = platform::AnsiToUtf8(answer.name);
      entry["length"] = answer.length;
      refused.push_back(entry);
    }
    document["refusedAnswers"] = refused;
  }
  if (report.failure) {
    JsonDocument failure;
    failure["line"] = report.failure->line;
    failure["command"] = platform::AnsiToUtf8(report.failure->command);
    failure["error"] = report.failure->code ? JsonDocument(*report.failure->code) : JsonDocument();
    failure["description"] = platform::AnsiToUtf8(report.failure->description);
    document["failure"] = failure;
  }
  PrintJson(document, out);
}

}  // namespace

int RunScriptRun(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto parsed =
      ParseArguments(args, Extras::kJsonAndTrace, "run", kScriptRunSynopsis, err);
  if (!parsed) return kUsage;
  ScriptHost host;
  if (!DefineAll(*parsed, host, err, "run")) return kUsage;
  const auto lines = LoadScript(parsed->file, err, "run");
  if (!lines) return kUsage;
  suite_host::ScriptReport report;
  {
    auto object = Activate(host, true, err, "run");
    if (!object) return suite_host::kScriptNoComponent;
    suite_host::ScriptRunner runner(*object, &host);
    if (parsed->trace) runner.TraceLines();
    report = runner.Run(*lines, err);
  }
  PrintAnswers(host, report, parsed->file, parsed->json, out);
  return report.status;
}

int RunScriptCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto parsed = ParseArguments(args, Extras::kJson, "check", kScriptCheckSynopsis, err);
  if (!parsed) return kUsage;
  ScriptHost host;
  if (!DefineAll(*parsed, host, err, "check")) return kUsage;
  const auto lines = LoadScript(parsed->file, err, "check");
  if (!lines) return kUsage;
  auto object = Activate(host, false, err, "check");
  if (!object) return suite_host::kScriptNoComponent;
  suite_host::VariableNames defined;
  for (const auto& [name, value] : parsed->variables) defined.insert(name);
  const std::vector<suite_host::ScriptFinding> findings =
      suite_host::CheckScript(*lines, *object, std::move(defined));
  const int status = findings.empty() ? 0 : 1;
  if (parsed->json) {
    JsonDocument document;
    document["script"] = parsed->file;
    document["exitCode"] = status;
    JsonDocument list = JsonDocument::array();
    for (const auto& finding : findings) {
      JsonDocument entry;
      entry["line"] = finding.line;
      entry["message"] = platform::AnsiToUtf8(finding.message);
      list.push_back(entry);
    }
    document["findings"] = list;
    PrintJson(document, out);
  } else {
    for (const auto& finding : findings) {
      out << "line " << finding.line << ": " << platform::AnsiToUtf8(finding.message) << "\n";
    }
  }
  return status;
}

int RunScriptTranslate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto parsed =
      ParseArguments(args, Extras::kNone, "translate", kScriptTranslateSynopsis, err);
  if (!parsed) return kUsage;
  ScriptHost host;
  if (!host.Value("NETWORKNAME")) {
    (void)host.Define("NETWORKNAME", platform::CurrentEnv().GetComputerName());
  }
  if (!DefineAll(*parsed, host, err, "translate")) return kUsage;
  const auto lines = LoadScript(parsed->file, err, "translate");
  if (!lines) return kUsage;
  auto object = Activate(host, false, err, "translate");
  if (!object) return suite_host::kScriptNoComponent;
  suite_host::ScriptRunner runner(*object, &host);
  const suite_host::ScriptReport report = runner.Translate(*lines, out, err);
  for (const std::string& name : host.announced()) {
    err << "announced " << platform::AnsiToUtf8(name) << "\n";
  }
  return report.status;
}

}  // namespace palimar_tool
