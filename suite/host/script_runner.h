// Runs or translates a parsed package script through the component, line
// by line, the way the suite's host server does: lines of this component
// go to it, lines of the suite's other components are passed over.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "suite/host/batch_object.h"
#include "suite/host/script_file.h"
#include "suite/host/script_host.h"

namespace suite_host {

// The name scripts give the component in their second field.
constexpr char kComponentName[] = "BatchEditor";

// How a run or a translation ended; the values are the tool's exit codes.
enum ScriptStatus : int {
  kScriptCompleted = 0,
  kScriptRefused = 2,        // QueryUser: the user refused
  kScriptPostponed = 3,      // QueryUser: the user postponed
  kScriptStopped = 4,        // any other error of a command
  kScriptBadInput = 5,       // a line that is no command line of this component
  kScriptNoComponent = 6,    // the component could not be created
  kScriptAnswerRefused = 7,  // an answer longer than a variable holds
};

struct ScriptFailure {
  size_t line = 0;
  std::string command;
  std::optional<int> code;  // the component's error number, when it gave one
  std::string description;  // ANSI
};

struct RefusedAnswer {
  size_t line = 0;
  std::string name;  // ANSI
  size_t length = 0;
};

struct ScriptReport {
  ScriptStatus status = kScriptCompleted;
  size_t ran = 0;               // command lines the component carried out
  std::vector<size_t> skipped;  // lines of other components
  std::optional<ScriptFailure> failure;
  std::vector<RefusedAnswer> refused;  // answers the host could not keep
};

class ScriptRunner {
 public:
  // `object` has its client already; neither is owned. With `host`, the
  // client, an answer it refused ends the run once its line is done
  // (kScriptAnswerRefused, unless the line failed itself).
  explicit ScriptRunner(BatchObject& object, ScriptHost* host = nullptr)
      : object_(object), host_(host) {}

  // Run() also says on `diagnostics`, for each line, what it runs (before
  // the call, as written; after it, with the references and paths the host
  // gave the component put in) and what it stored. Needs the host.
  void TraceLines() { trace_ = host_ != nullptr; }

  // Carries out the lines in order until one fails. Warnings, skipped
  // lines and the failure go to `diagnostics` as "line N: ..." (UTF-8).
  ScriptReport Run(const std::vector<ScriptLine>& lines, std::ostream& diagnostics);

  // Translates every line of this component, copies the others, and
  // writes the distributable script (ANSI, CR LF) to `out`. A line whose
  // translation is empty (its question was asked now) is left out.
  ScriptReport Translate(const std::vector<ScriptLine>& lines, std::ostream& out,
                         std::ostream& diagnostics);

 private:
  // Checks what the host can check before the call: the line's own form,
  // the command name and the version. The command's identifier on success.
  std::optional<DISPID> Prepare(const ScriptLine& line, ScriptReport& report,
                                std::ostream& diagnostics);
  void Fail(const ScriptLine& line, const CallOutcome& outcome, ScriptReport& report,
            std::ostream& diagnostics);
  std::optional<DISPID> Member(const char* name);
  // Reports what the host refused during `line`; false when the run ends.
  bool CheckAnswers(const ScriptLine& line, ScriptReport& report, std::ostream& diagnostics);

  // The trace of `line` once it ran: as substituted, and what it stored.
  void TraceResult(const ScriptLine& line, bool succeeded, std::ostream& diagnostics);

  BatchObject& object_;
  ScriptHost* host_;
  bool trace_ = false;
};

}  // namespace suite_host
