// CBatchEdit's questions to the user: QueryUser (may the distribution go
// ahead now?), PromptUser (a message box or a line of input, stored in a
// variable) and GlobalVariablePrompt (the host asks).
#include <string_view>

#include "pkbatch/batch_edit.h"
#include "pkbatch/chr_codes.h"
#include "pkbatch/distribution_dialog.h"
#include "pkbatch/input_validation.h"
#include "pkbatch/messages.h"
#include "pkbatch/translate_text.h"
#include "pkbatch/script_syntax.h"
#include "platform/env.h"
#include "platform/ui/user_interface.h"

namespace pkbatch {

namespace ui = platform::ui;

namespace {

constexpr int kTextPromptCaption = 3000;

}  // namespace

MaybeFailure CBatchEdit::QueryUser(const std::string& parameters) {
  std::string text = parameters;
  if (MaybeFailure f = Substitute(text)) return f;
  QueryUserParameters query = ParseQueryUserParameters(text);
  ConvertChr(query.message);
  CDistributionDialog dialog(std::move(query.message), query.deadline, !query.refuseEnabled,
                             platform::CurrentEnv().GetTime());
  const int result = ui::CurrentUserInterface().RunDistributionDialog(dialog);
  if (result == kDistributionAccepted) return std::nullopt;
  // Refused (-2), postponed (-3), or not shown (-1, a text id without text).
  return FixedError(result);
}

MaybeFailure CBatchEdit::PromptUser(const std::string& parameters) {
  std::string text = parameters;
  if (MaybeFailure f = Substitute(text)) return f;
  size_t comma = text.find(',');
  if (comma == std::string::npos) return FixedError(BATCH_E_SYNTAX);
  const std::string variable = text.substr(0, comma);
  std::string_view rest = std::string_view(text).substr(comma + 1);
  comma = rest.find(',');
  if (comma == std::string_view::npos) return FixedError(BATCH_E_SYNTAX);
  std::string prompt(WithoutLeadingBlanks(rest.substr(0, comma)));
  const std::string type(WithoutLeadingBlanks(rest.substr(comma + 1)));

  const std::string caption = LoadMessageText(kTextPromptCaption);
  ConvertChr(prompt);
  ui::UserInterface& userInterface = ui::CurrentUserInterface();
  std::string answer;
  // The two message-box types are compared exactly; "yes/no" asks for input.
  if (type == script_syntax::kYesNo) {
    answer = userInterface.ShowMessageBox(prompt, caption, ui::MessageButtons::kYesNo,
                                          ui::MessageIcon::kNone) == ui::MessageAnswer::kYes
                 ? "Yes"
                 : "No";
  } else if (type == script_syntax::kOkCancel) {
    answer = userInterface.ShowMessageBox(prompt, caption, ui::MessageButtons::kOkCancel,
                                          ui::MessageIcon::kNone) == ui::MessageAnswer::kOk
                 ? "OK"
                 : "Cancel";
  } else {
    CPromptDialog dialog(std::move(prompt), type);
    // Whatever an interface hands back obeys the rules of the type: the
    // rules are the component's, not the interface's.
    answer = CorrectedInput(type, userInterface.RunInputDialog(dialog));
  }
  if (m_pVariables != nullptr) m_pVariables->SetVariable(("~" + variable).c_str(), answer.c_str());
  return std::nullopt;
}

MaybeFailure CBatchEdit::GlobalVariablePrompt(const std::string& parameters) {
  if (m_pVariables == nullptr) return BareStatus(platform::com::DISP_E_EXCEPTION);
  // The host does the asking; what it answers is not the component's.
  char buffer[kVariableBufferSize] = {};
  m_pVariables->GetVariable(parameters.c_str(), buffer, kVariableBufferSize);
  return std::nullopt;
}

}  // namespace pkbatch
