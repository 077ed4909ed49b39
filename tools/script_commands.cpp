// palimar script run FILE [--var NAME=VALUE]... [--vars FILE] [--json]
// palimar script translate FILE [--var NAME=VALUE]... [--vars FILE]
#include "tools/script_commands.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/text_lines.h"
#include "suite/host/batch_object.h"
#include "suite/host/script_file.h"
#include "suite/host/script_host.h"
#include "suite/host/script_runner.h"
#include "tools/command_line.h"
#include "tools/json_output.h"

namespace palimar_tool {

const char kScriptRunSynopsis[] = "FILE [--var NAME=VALUE]... [--vars FILE] [--json]";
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
    "interface when there is one, else stay unresolved.\n\n"
    "Options:\n"
    "  --var NAME=VALUE  define a variable before the run (repeatable)\n"
    "  --vars FILE       define variables from NAME=VALUE lines (';' comments)\n"
    "  --json            print one JSON document instead of NAME=VALUE lines\n"
    "  --help            show this text\n\n"
    "Exit status: 0 all lines ran; 2 QueryUser refused; 3 QueryUser postponed; 4 a\n"
    "command stopped the package (any other error); 5 wrong arguments, an unreadable\n"
    "script or a line that is no command line of the component; 6 the component could\n"
    "not be created.\n";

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
    "translated; 5 wrong arguments or a bad line; 6 the component could not be created.\n";

namespace {

using suite_host::ScriptHost;

constexpr int kUsage = suite_host::kScriptBadInput;

struct ScriptArguments {
  std::string file;
  bool json = false;
  std::vector<std::pair<std::string, std::string>> variables;  // ANSI
};

bool AddVariable(const std::string& ansi, const std::string& where, ScriptArguments& parsed,
                 std::ostream& err, const char* command) {
  const size_t equals = ansi.find('=');
  if (equals == std::string::npos || equals == 0) {
    err << "palimar script " << command << ": " << where << ": '" << platform::AnsiToUtf8(ansi)
        << "' is not NAME=VALUE\n";
    return false;
  }
  parsed.variables.emplace_back(ansi.substr(0, equals), ansi.substr(equals + 1));
  return true;
}

// The NAME=VALUE lines of a variables file (Windows-1252, CR LF or LF).
bool ReadVariablesFile(const std::string& path, ScriptArguments& parsed, std::ostream& err,
                       const char* command) {
  std::string error;
  const auto content = suite_host::ReadScriptFile(path, error);
  if (!content) {
    err << "palimar script " << command << ": " << error << "\n";
    return false;
  }
  size_t number = 0;
  platform::TextLine textLine;
  for (size_t pos = 0; platform::NextLine(*content, pos, textLine);) {
    const std::string line(textLine.text);
    ++number;
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == ';') continue;
    if (!AddVariable(line.substr(first), path + " line " + std::to_string(number), parsed, err,
                     command)) {
      return false;
    }
  }
  return true;
}

std::optional<ScriptArguments> ParseArguments(const std::vector<std::string>& args, bool allowJson,
                                              const char* command, const char* synopsis,
                                              std::ostream& err) {
  const std::string who = std::string("palimar script ") + command;
  const auto line =
      allowJson
          ? CommandLine::Parse(args, {{"--var", true}, {"--vars", true}, {"--json"}}, who, err)
          : CommandLine::Parse(args, {{"--var", true}, {"--vars", true}}, who, err);
  if (!line) return std::nullopt;
  ScriptArguments parsed;
  // In the order given, so that a later definition of a name wins.
  for (const auto& [name, value] : line->options()) {
    if (name == "--var" &&
        !AddVariable(platform::Utf8ToAnsi(value), "--var", parsed, err, command)) {
      return std::nullopt;
    }
    if (name == "--vars" && !ReadVariablesFile(value, parsed, err, command)) return std::nullopt;
  }
  if (line->operands().size() != 1) {
    err << "usage: " << who << " " << synopsis << "\n";
    return std::nullopt;
  }
  parsed.json = line->Has("--json");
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
  const auto parsed = ParseArguments(args, true, "run", kScriptRunSynopsis, err);
  if (!parsed) return kUsage;
  ScriptHost host;
  if (!DefineAll(*parsed, host, err, "run")) return kUsage;
  const auto lines = LoadScript(parsed->file, err, "run");
  if (!lines) return kUsage;
  suite_host::ScriptReport report;
  {
    auto object = Activate(host, true, err, "run");
    if (!object) return suite_host::kScriptNoComponent;
    suite_host::ScriptRunner runner(*object);
    report = runner.Run(*lines, err);
  }
  PrintAnswers(host, report, parsed->file, parsed->json, out);
  return report.status;
}

int RunScriptTranslate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto parsed = ParseArguments(args, false, "translate", kScriptTranslateSynopsis, err);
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
  suite_host::ScriptRunner runner(*object);
  const suite_host::ScriptReport report = runner.Translate(*lines, out, err);
  for (const std::string& name : host.announced()) {
    err << "announced " << platform::AnsiToUtf8(name) << "\n";
  }
  return report.status;
}

}  // namespace palimar_tool
