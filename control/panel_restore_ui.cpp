/*
 * Ties a restore run to the window system. PanelRestoreRun is the callback object that RunRestore
 * drives for its dialogs, progress display and messages, and the SessionRestoreConnection gets the
 * expander that turns compressed file data back into bytes. ImplodeExpander adapts a read/write
 * function pair to Explode's C-style callbacks, passing an ExpandCalls record through the param
 * pointer. The progress dialog exists only between ProgressOpen and ProgressClose, and the other
 * progress calls do nothing outside that span. A cancel seen on the dialog is latched in
 * cancelled_, which Run clears at its start, so it outlives the dialog.
 */
#include "control/panel_restore_ui.h"

#include <vector>

#include "catalogue/explode.h"
#include "control/confirm_replace_dialog.h"
#include "control/panel_file_types.h"
#include "control/progress_dialog.h"
#include "control/restore_destination_dialog.h"
#include "control/secret_key_dialog.h"
#include "restore/session_restore_connection.h"
#include "session/status_messages.h"

namespace bexa {

namespace ui = platform::ui;

namespace {

// Points at the read and write functions given to one expansion, which are valid only while that
// call runs; stopped is set once the writer has refused bytes.
struct ExpandCalls {
  const ReadFunction* read;
  const WriteFunction* write;
  bool stopped = false;
};

// After a refused write every read reports 0 bytes, so Explode is given no more input.
unsigned ReadForExplode(char* buffer, unsigned* size, void* param) {
  auto* calls = static_cast<ExpandCalls*>(param);
  if (calls->stopped) return 0;
  return static_cast<unsigned>((*calls->read)(reinterpret_cast<uint8_t*>(buffer), *size));
}

// Empty writes are skipped. The first failing write sets stopped, and every later write is then
// ignored.
void WriteForExplode(char* buffer, unsigned* size, void* param) {
  auto* calls = static_cast<ExpandCalls*>(param);
  if (calls->stopped || *size == 0) return;
  if (!(*calls->write)(reinterpret_cast<const uint8_t*>(buffer), *size)) calls->stopped = true;
}

}  // namespace

ExpandFunction ImplodeExpander() {
  return [](const ReadFunction& read, const WriteFunction& write) -> int {
    ExpandCalls calls{&read, &write};
    // A fresh work area for each expansion, so no two expansions share state.
    auto work = std::make_unique<ExplodeWorkArea>();
    const uint32_t result = Explode(ReadForExplode, WriteForExplode, work.get(), &calls);
    // A writer that stopped ends the expansion as a failure, never as success.
    if (calls.stopped && result == kExplodeOk) return static_cast<int>(kExplodeBadData);
    return static_cast<int>(result);
  };
}

// An empty picker or expander is replaced by the system folder picker or ImplodeExpander, so both
// can always be called. panel_status and enable_restore_now may stay empty and are checked before
// each use.
PanelRestoreRun::PanelRestoreRun(ui::WindowSystem& ui, Session& session, TextLookup texts,
                                 int parent, ui::FolderPicker picker, ExpandFunction expander,
                                 std::function<void(const std::u16string&)> panel_status,
                                 std::function<void(bool)> enable_restore_now)
    : ui_(ui),
      session_(session),
      texts_(texts),
      parent_(parent),
      picker_(picker ? std::move(picker) : ui::SystemFolderPicker(ui)),
      expander_(expander ? std::move(expander) : ImplodeExpander()),
      panel_status_(std::move(panel_status)),
      enable_restore_now_(std::move(enable_restore_now)),
      status_window_(ui, texts) {}

PanelRestoreRun::~PanelRestoreRun() = default;

RestoreOutcome PanelRestoreRun::Run(const SelectionSet& selection, RestorePanelState& state,
                                    ShareAvailability& shares) {
  RestoreContext context = RestoreContextOf(session_);
  // Every text id the restore asks for is shifted by the session's language offset.
  context.text = [this](int id) { return texts_(id + LanguageOffset()); };

  // Cleared so that a cancel from an earlier run does not end this one.
  cancelled_ = false;
  SessionRestoreConnection connection(session_, this, expander_);
  // The restore-now control stays disabled while RunRestore works and is enabled again once it
  // returns.
  if (enable_restore_now_) enable_restore_now_(false);
  RestoreOutcome outcome =
      RunRestore(selection.Entries(), selection.Count(), context, state, connection, *this, shares);
  if (enable_restore_now_) enable_restore_now_(true);
  return outcome;
}

// Copies the initial choice into the dialog's fields and the answer back out. Returns nullopt when
// AskRestoreDestination reports no destination.
std::optional<DestinationChoice> PanelRestoreRun::AskDestination(const DestinationChoice& initial) {
  RestoreDestinationRequest request;
  request.values.mode = initial.mode;
  request.values.restore_folder = initial.folder;
  request.values.rebuild = initial.rebuild_hierarchy;
  request.language_offset = LanguageOffset();
  request.display_name = session_.display_name();
  request.parent = parent_;
  RestoreDestination result;
  if (!AskRestoreDestination(ui_, texts_, request, picker_, result)) return std::nullopt;
  DestinationChoice choice;
  choice.mode = result.mode;
  choice.folder = result.restore_folder;
  choice.rebuild_hierarchy = result.rebuild;
  return choice;
}

// Creates the dialog under the panel's parent window, with one task for each file to restore.
void PanelRestoreRun::ProgressOpen(int64_t total_files) {
  progress_ = std::make_unique<ProgressDialog>(ui_, texts_, LanguageOffset(), session_.display_name());
  progress_->Create(parent_);
  progress_->SetTaskCount(total_files);
  ui_.Flush();
}

void PanelRestoreRun::ProgressCaption(const std::u16string& text) {
  if (progress_) progress_->StartPhase(text, 100);
}

void PanelRestoreRun::ProgressStatus(const std::u16string& text) {
  if (progress_) progress_->Step(text);
}

void PanelRestoreRun::ProgressFileLine(const std::u16string& text) {
  if (progress_) progress_->SetExtraLine(text);
}

// Kind 0 stops the animation; any other value selects the operation kind shown.
void PanelRestoreRun::ProgressAnimation(int kind) {
  if (!progress_) return;
  if (kind == 0) {
    progress_->StopAnimation();
  } else {
    progress_->SetOperationKind(kind);
  }
}

void PanelRestoreRun::ProgressAdvance() {
  if (progress_) progress_->TaskDone();
}

// Once set, cancelled_ stays true until the next Run, even after the dialog is gone.
bool PanelRestoreRun::ProgressCancelled() {
  if (progress_ && progress_->cancelled()) cancelled_ = true;
  return cancelled_;
}

// The dialog's cancel state is read before it is destroyed, so a cancel pressed just before
// closing still counts.
void PanelRestoreRun::ProgressClose() {
  if (!progress_) return;
  if (progress_->cancelled()) cancelled_ = true;
  progress_->Destroy();
  progress_.reset();
}

void PanelRestoreRun::PumpMessages() { ui_.PumpPendingMessages(); }

void PanelRestoreRun::PanelStatus(const std::u16string& text) {
  if (panel_status_) panel_status_(text);
}

std::optional<std::u16string> PanelRestoreRun::AskSecretKey(const std::u16string& hint) {
  return bexa::AskSecretKey(ui_, texts_, LanguageOffset(), hint, parent_);
}

// Only kExclamation gets the exclamation icon; every other icon shows as information.
void PanelRestoreRun::Message(const std::u16string& text, StatusIcon icon) {
  const uint32_t flags = ui::kMbOk | (icon == StatusIcon::kExclamation ? ui::kMbIconExclamation
                                                                        : ui::kMbIconInformation);
  ui_.MessageBox(text, session_.display_name(), flags, parent_);
}

void PanelRestoreRun::ReportError(const CBackupException& e) {
  bexa::ReportError(e, session_.texts());
}

void PanelRestoreRun::ShowStatus(const std::u16string& text, StatusIcon icon,
                                 const std::u16string& details, bool flash) {
  status_window_.Show(text, icon == StatusIcon::kExclamation, details, flash, LanguageOffset(),
                      session_.display_name(), parent_);
}

// The icon comes from the file type table, keyed by the name after the last backslash, or by the
// whole path when there is none. dialog_state carries the dialog's details setting in and out, so
// it persists from one question to the next.
int32_t PanelRestoreRun::Ask(const std::u16string& path, int64_t existing_size,
                             const DateTime& existing_write, int64_t new_size,
                             const DateTime& new_write, int32_t& dialog_state) {
  ReplaceQuestion question;
  question.existing_path = path;
  question.existing_size = existing_size;
  question.existing_modified = existing_write;
  question.backup_size = new_size;
  question.backup_date = new_write;
  const size_t slash = path.rfind(u'\\');
  TheFileTypeTable().LookUp(FileTypeKey(slash == std::u16string::npos ? path : path.substr(slash + 1)),
                            question.icon);
  question.details = dialog_state;
  question.language_offset = LanguageOffset();
  question.parent = parent_;
  const ReplaceAnswer answer = AskReplace(ui_, texts_, question);
  dialog_state = answer.details;
  return answer.result;
}

}  // namespace bexa
