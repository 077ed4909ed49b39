/*
 * Drives the script component line by line. Run calls each command, and Translate asks the
 * component to rewrite it; before either call, Prepare checks that the line parsed, that the
 * component knows the command and that it accepts the version. Lines for another component are
 * skipped, with their numbers kept in the report, and Translate copies them, along with comments
 * and blank lines, to the output unchanged. After each call, CheckAnswers drains the host's notes
 * and refused answers. A failure or refusal stops the walk, with the status set by Prepare, Fail
 * or CheckAnswers.
 */
#include "suite/host/script_runner.h"

#include <ostream>

#include "platform/com/types.h"
#include "platform/text.h"

namespace suite_host {
namespace {

// Component error codes that Fail turns into their own statuses. kNotShown also gets a fallback
// text when the component gives none.
constexpr int kNotShown = -1;
constexpr int kRefused = -2;
constexpr int kPostponed = -3;

// Every diagnostic starts as "line N: ", using the script's own line number.
std::ostream& At(std::ostream& diagnostics, const ScriptLine& line) {
  return diagnostics << "line " << line.number << ": ";
}

}  // namespace

std::optional<DISPID> ScriptRunner::Member(const char* name) {
  DISPID id = 0;
  if (platform::com::Failed(object_.IdOf(name, id))) return std::nullopt;
  return id;
}

std::optional<DISPID> ScriptRunner::Prepare(const ScriptLine& line, ScriptReport& report,
                                            std::ostream& diagnostics) {
  // Each rejection records kScriptBadInput and the message as given, and prints that message
  // converted to UTF-8.
  auto bad = [&](const std::string& message) -> std::optional<DISPID> {
    At(diagnostics, line) << platform::AnsiToUtf8(message) << "\n";
    report.status = kScriptBadInput;
    report.failure = ScriptFailure{line.number, line.name, std::nullopt, message};
    return std::nullopt;
  };
  // A parse error is reported before any call, so a malformed line never reaches the component.
  if (!line.error.empty()) return bad(line.error);
  DISPID id = 0;
  const HRESULT found = object_.IdOf(line.name, id);
  if (platform::com::Failed(found)) {
    return bad(std::string(kComponentName) + " has no command '" + line.name + "'");
  }
  const auto verify = Member("VerifyVersion");
  if (!verify) return bad("the component has no VerifyVersion member");
  // Each command's version field goes through VerifyVersion, and any status but S_OK rejects the
  // line.
  const CallOutcome version = object_.Call(*verify, line.version);
  if (version.status != platform::com::S_OK) {
    return bad("command version '" + line.version + "' is not one the component accepts");
  }
  // A warning is printed but does not stop the line.
  if (!line.warning.empty()) At(diagnostics, line) << "warning: " << line.warning << "\n";
  return id;
}

void ScriptRunner::Fail(const ScriptLine& line, const CallOutcome& outcome, ScriptReport& report,
                        std::ostream& diagnostics) {
  ScriptFailure failure{line.number, line.name, std::nullopt, outcome.description};
  // A code is kept only for an exception carrying a nonzero code; otherwise failure.code stays
  // empty.
  if (outcome.exception && outcome.code != 0) failure.code = outcome.code;
  // The component leaves the "%s" of its fixed texts unfilled; the
  // command's text is what it stands for.
  if (const size_t mark = failure.description.find("%s"); mark != std::string::npos) {
    // Only the first "%s" is replaced: "cannot open %s" with parameters "C:\A.BAT" becomes "cannot
    // open C:\A.BAT".
    failure.description.replace(mark, 2, line.parameters);
  }
  // The component's text for this error is empty.
  if (failure.code == kNotShown && failure.description.empty()) {
    failure.description = "the distribution question could not be shown";
  }
  std::ostream& out = At(diagnostics, line) << line.name << " failed";
  if (failure.code) out << " with error " << *failure.code;
  if (!failure.description.empty()) {
    out << ": " << platform::AnsiToUtf8(failure.description);
  } else {
    out << ": " << StatusText(outcome.status) << ", no description";
  }
  out << "\n";
  // kRefused and kPostponed get their own statuses, and every other failure, with or without a
  // code, becomes kScriptStopped.
  report.status = failure.code == kRefused     ? kScriptRefused
                  : failure.code == kPostponed ? kScriptPostponed
                                               : kScriptStopped;
  report.failure = std::move(failure);
}

bool ScriptRunner::CheckAnswers(const ScriptLine& line, ScriptReport& report,
                                std::ostream& diagnostics) {
  // Without a host there are no answers to check, so every line passes.
  if (host_ == nullptr) return true;
  for (const std::string& note : host_->TakeNotes()) {
    At(diagnostics, line) << platform::AnsiToUtf8(note) << "\n";
  }
  const std::vector<ScriptHost::Refused> refused = host_->TakeRefused();
  for (const ScriptHost::Refused& answer : refused) {
    const std::string name = platform::AnsiToUtf8(answer.name);
    At(diagnostics, line) << "the answer for " << name << " has " << answer.length
                          << " characters, more than the " << ScriptHost::kMaxValueLength
                          << " a variable holds; " << name << " is no longer defined\n";
    report.refused.push_back({line.number, answer.name, answer.length});
  }
  // A refusal stops the walk but replaces only a completed status, so one already set by Fail is
  // kept.
  if (refused.empty()) return true;
  if (report.status == kScriptCompleted) report.status = kScriptAnswerRefused;
  return false;
}

namespace {

// `text` with each reference the host resolved, and each path it mapped in
// "MapToLetter$(...)", replaced by what it gave, first occurrence onwards.
std::string Substituted(std::string text, const ScriptHost::Trace& trace) {
  // "from" moves past each replacement, so a later reference cannot match inside an inserted
  // value. For "%[A]\%[A]" with two traced resolutions to "x", the first gives "x\%[A]" with from
  // at 1, and the second gives "x\x".
  size_t from = 0;
  for (const auto& [reference, value] : trace.resolved) {
    const size_t at = text.find(reference, from);
    if (at == std::string::npos) continue;
    text.replace(at, reference.size(), value);
    from = at + value.size();
  }
  // Each mapped path is searched from the start, and only its first "MapToLetter$(...)" wrapper is
  // replaced.
  for (const auto& [path, mapped] : trace.mapped) {
    const std::string wrapped = "MapToLetter$(" + path + ")";
    if (const size_t at = text.find(wrapped); at != std::string::npos) {
      text.replace(at, wrapped.size(), mapped);
    }
  }
  return text;
}

}  // namespace

void ScriptRunner::TraceResult(const ScriptLine& line, bool succeeded, std::ostream& diagnostics) {
  // Taking the trace empties it, so nothing recorded here spills into the next command's output.
  const ScriptHost::Trace trace = host_->TakeTrace();
  const std::string substituted = Substituted(line.parameters, trace);
  if (substituted != line.parameters) {
    At(diagnostics, line) << "as run: " << platform::AnsiToUtf8(line.name) << " -"
                          << platform::AnsiToUtf8(substituted) << "\n";
  }
  for (const ScriptHost::Stored& stored : trace.stored) {
    At(diagnostics, line) << "stored " << platform::AnsiToUtf8(stored.name) << "="
                          << platform::AnsiToUtf8(stored.value) << "\n";
  }
  // A successful call that stored nothing still gets a line, so every traced command shows an
  // outcome.
  if (succeeded && trace.stored.empty()) At(diagnostics, line) << "done, nothing stored\n";
}

ScriptReport ScriptRunner::Run(const std::vector<ScriptLine>& lines, std::ostream& diagnostics) {
  ScriptReport report;
  for (const ScriptLine& line : lines) {
    if (!line.command) continue;
    // A line with a parse error goes on to Prepare even when its component is another, so the
    // error is reported rather than skipped.
    if (line.error.empty() && !platform::EqualsNoCase1252(line.component, kComponentName)) {
      At(diagnostics, line) << "skipped: " << platform::AnsiToUtf8(line.component) << " "
                            << platform::AnsiToUtf8(line.name) << " is not run by this host\n";
      report.skipped.push_back(line.number);
      continue;
    }
    const auto id = Prepare(line, report, diagnostics);
    if (!id) return report;
    if (trace_) {
      host_->StartTracing();
      (void)host_->TakeTrace();
      At(diagnostics, line) << "run " << platform::AnsiToUtf8(line.name) << " -"
                            << platform::AnsiToUtf8(line.parameters) << std::endl;
    }
    const CallOutcome outcome = object_.Call(*id, line.parameters);
    if (trace_) TraceResult(line, outcome.Succeeded(), diagnostics);
    if (!outcome.Succeeded()) {
      Fail(line, outcome, report, diagnostics);
      // Notes and refusals from the failed call are still reported, but Fail's status stands.
      CheckAnswers(line, report, diagnostics);
      return report;
    }
    ++report.ran;
    if (!CheckAnswers(line, report, diagnostics)) return report;
  }
  return report;
}

ScriptReport ScriptRunner::Translate(const std::vector<ScriptLine>& lines, std::ostream& out,
                                     std::ostream& diagnostics) {
  ScriptReport report;
  // Translate is looked up once, and its absence stops the walk at the first command that passes
  // Prepare.
  const auto translate = Member("Translate");
  for (const ScriptLine& line : lines) {
    if (!line.command ||
        (line.error.empty() && !platform::EqualsNoCase1252(line.component, kComponentName))) {
      // Comments, blank lines and other components' lines travel as written.
      if (line.command) report.skipped.push_back(line.number);
      // CRLF is written whatever ending the line had in the input.
      out << line.text << "\r\n";
      continue;
    }
    if (!Prepare(line, report, diagnostics)) return report;
    if (!translate) {
      At(diagnostics, line) << "the component has no Translate member\n";
      report.status = kScriptStopped;
      return report;
    }
    const CallOutcome outcome = object_.Call(*translate, line.text);
    if (!outcome.Succeeded()) {
      Fail(line, outcome, report, diagnostics);
      CheckAnswers(line, report, diagnostics);
      return report;
    }
    if (!CheckAnswers(line, report, diagnostics)) return report;
    // An empty translation writes nothing, not a blank line.
    if (!outcome.result.empty()) out << outcome.result << "\r\n";
    ++report.ran;
  }
  return report;
}

}  // namespace suite_host
