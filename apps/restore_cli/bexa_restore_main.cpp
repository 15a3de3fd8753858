// bexa-restore: the restore engine from the command line.
#include <cstdlib>
#include <iostream>
#include <map>

#include "apps/restore_cli/catalogue_view.h"
#include "apps/restore_cli/console_ui.h"
#include "apps/restore_cli/options.h"
#include "platform/console.h"
#include "platform/drives.h"
#include "platform/locale.h"
#include "platform/system.h"
#include "restore/dcl_expander.h"
#include "restore/restore_engine.h"
#include "restore/session_restore_connection.h"
#include "session/file_histories.h"
#include "session/session.h"
#include "util/text.h"

namespace bexa::cli {
namespace {

// Exit statuses: 0 when every requested entry was restored and the run was not aborted; 1 when the
// restore started but restored fewer than requested or was aborted; 2 when the password, logon, a
// path, the catalogue read or the restore start failed.
constexpr int kExitOk = 0;
constexpr int kExitIncomplete = 1;
constexpr int kExitFailed = 2;

int Fail(const std::string& message) {
  std::cerr << "bexa-restore: " << message << "\n";
  return kExitFailed;
}

// The folder of --to as a Windows path: host paths are mapped through the
// drive table (absolute, or relative to the current folder).
std::u16string DestinationFolder(const std::string& to) {
  // A value whose second character is a colon, or that begins with two backslashes, is already a
  // Windows path and is only converted from UTF-8, e.g. "D:\out" or "\\pc\share".
  if (to.size() >= 2 && (to[1] == ':' || (to[0] == '\\' && to[1] == '\\'))) return Utf8ToWide(to);
  std::string host = to;
  // A host path without a leading "/" is made absolute first. An empty --to never reaches here,
  // but "out" run in /home/u becomes "/home/u/out" before the drive table maps it.
  if (host.empty() || host[0] != '/') host = platform::CurrentHostFolder() + "/" + host;
  return platform::WindowsPathOf(host);
}

// Logs on, reading the account's volumes. False with the message shown.
bool LogOn(Session& session, ConsoleUi& ui) {
  try {
    // A failed connection is thrown as the same exception type as a failed logon, so both are
    // reported and closed by the handler below.
    if (!session.OpenConnection()) throw CBackupException(101);
    session.LogOn();
    return true;
  } catch (const CBackupException& e) {
    ui.ReportError(e);
    session.CloseConnection();
    return false;
  }
}

// Each entry is split at its first colon into computer and volume, so "A:B" maps volume "B" to
// computer "A". Entries without a colon are skipped, and a repeated volume keeps the last
// computer. The session's own table is filled alongside.
std::map<std::u16string, std::u16string> ReadVolumes(Session& session) {
  std::map<std::u16string, std::u16string> volumes;  // volume -> computer
  for (const auto& entry : FetchVolumeList(session)) {
    const size_t colon = entry.find(u':');
    if (colon == std::u16string::npos) continue;
    volumes[entry.substr(colon + 1)] = entry.substr(0, colon);
    session.volume_to_computer()[entry.substr(colon + 1)] = entry.substr(0, colon);
  }
  return volumes;
}

// The key list is extended before every fetch and is shared across volumes; after the loop it
// becomes the restore panel's key list. Histories are requested under the joined "computer:volume"
// name.
VolumeFiles FetchVolume(Session& session, ConsoleUi& ui, std::vector<std::u16string>& keys,
                        const std::u16string& volume, const std::u16string& computer) {
  ExtendKeyList(session, keys);
  VolumeFiles v;
  v.volume = volume;
  v.computer = computer;
  v.files = FetchFileHistories(session, computer + u":" + volume, keys, &ui, nullptr);
  return v;
}

int Run(const Options& o) {
  Session& session = TheSession();
  SessionParameters p;
  p.server = Utf8ToWide(o.host);
  p.port = o.port;
  p.user = Utf8ToWide(o.user);
  std::string password;
  // The password sources are tried in order: --password, then BEXA_PASSWORD, then a prompt. The
  // prompt is used only when stdin is a terminal; otherwise the run ends with exit 2.
  if (o.password) {
    password = *o.password;
  } else if (const char* env = std::getenv("BEXA_PASSWORD")) {
    password = env;
  } else if (platform::StdinIsTerminal()) {
    if (!platform::ReadSecretLine("Password for " + o.user + ": ", password))
      return Fail("no password given");
  } else {
    return Fail("no password: give --password, set BEXA_PASSWORD, or run it at a terminal");
  }
  p.password = Utf8ToWide(password);
  // Without --secret-key, the password also serves as the secret key.
  p.secret_key = o.secret_key ? Utf8ToWide(*o.secret_key) : p.password;
  p.language_offset = LanguageOffsetOf(o.language);
  session.SetParameters(p);
  session.SetLanguageOffset(p.language_offset);

  DestinationChoice destination;
  // With --to, mode 1 restores below that folder and rebuilds the folder tree unless --flat is
  // given. Without it, mode 0 is used.
  if (!o.to.empty()) {
    destination.mode = 1;
    destination.folder = DestinationFolder(o.to);
    destination.rebuild_hierarchy = !o.flat;
  } else {
    destination.mode = 0;
  }
  ConsoleUi ui(o, session.texts(), destination);
  session.SetSecretKeyDialog(&ui);
  const std::u16string thousands = platform::ThousandSeparator();

  // --check-logon ends here, after closing the connection and printing the server version.
  if (!LogOn(session, ui)) return kExitFailed;
  if (o.action == Action::kCheckLogon) {
    session.CloseConnection();
    std::cout << "Logged on to " << o.host << ":" << o.port << " as " << o.user
              << " (server version " << WideToUtf8(session.server_version().ToText()) << ")\n";
    return kExitOk;
  }

  std::vector<std::u16string> keys;
  std::vector<SelectionEntry> entries;
  try {
    const auto volumes = ReadVolumes(session);
    // --list without a path prints the volumes in map order and fetches no file histories.
    if (o.action == Action::kList && o.list_path.empty()) {
      session.CloseConnection();
      for (const auto& [volume, computer] : volumes)
        std::cout << WideToUtf8(volume) << "    (backed up as " << WideToUtf8(computer) << ")\n";
      if (volumes.empty()) std::cout << "(no volumes are backed up for this account)\n";
      return kExitOk;
    }
    std::map<std::u16string, VolumeFiles> fetched;
    // Each volume's histories are fetched at most once and cached by volume, so several paths on
    // one volume cost one fetch. Returns nullptr when the path lies on no listed volume.
    auto files_of = [&](const std::u16string& path) -> const VolumeFiles* {
      const auto* v = FindVolume(volumes, path);
      if (!v) return nullptr;
      auto it = fetched.find(v->first);
      if (it == fetched.end())
        it = fetched.emplace(v->first, FetchVolume(session, ui, keys, v->first, v->second)).first;
      return &it->second;
    };
    if (o.action == Action::kList) {
      std::string error;
      auto path = ParseStoredPath(o.list_path, error);
      if (!path) return Fail(error);
      const VolumeFiles* v = files_of(path->path);
      session.CloseConnection();
      if (!v) return Fail(WideToUtf8(path->path) + " is on no backed-up volume (see --list)");
      std::cout << ListPath(*v, path->path, thousands);
      return kExitOk;
    }
    // Every --restore path must parse, lie on a known volume and select at least one entry. The
    // first failure ends the run before anything is restored.
    for (const auto& text : o.restore) {
      std::string error;
      auto path = ParseStoredPath(text, error);
      if (!path) return Fail(error);
      const VolumeFiles* v = files_of(path->path);
      if (!v) return Fail(WideToUtf8(path->path) + " is on no backed-up volume (see --list)");
      auto selected = SelectPath(*v, *path, error);
      if (selected.empty()) return Fail(error);
      entries.insert(entries.end(), selected.begin(), selected.end());
    }
  } catch (const CBackupException& e) {
    ui.ReportError(e);
    session.CloseConnection();
    return kExitFailed;
  }
  session.CloseConnection();

  // The selection is a sorted set without duplicate keys.
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.key < b.key; });
  // std::unique removes only adjacent duplicates, so it depends on the sort above: keys A,B,A sort
  // to A,A,B and become A,B.
  entries.erase(std::unique(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.key == b.key; }),
                entries.end());
  int64_t count = 0;
  // Only entries with a non-negative size are counted, though all stay selected: sizes 10, -1 and
  // 0 give a count of 2.
  for (const auto& e : entries) count += e.size >= 0;

  RestoreContext ctx = RestoreContextOf(session);
  RestorePanelState panel;
  panel.key_list = keys;
  ShareAvailability shares;
  SessionRestoreConnection connection(session, nullptr, DclExpander());
  const RestoreOutcome out = RunRestore(entries, count, ctx, panel, connection, ui, shares);
  if (out.aborted && !panel.summary.empty()) std::cout << WideToUtf8(panel.summary);
  // Checked after the summary, so an aborted run still prints its summary first.
  if (!out.started) return Fail("nothing to restore");
  return out.restored == out.requested && !out.aborted ? kExitOk : kExitIncomplete;
}

}  // namespace
}  // namespace bexa::cli

int main(int argc, char** argv) {
  // argv[0] is dropped, so the parser sees only the options.
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = bexa::cli::ParseOptions(args, error);
  if (!options) {
    std::cerr << "bexa-restore: " << error << "\n";
    // Option errors share exit status 2 with the other failures.
    return 2;
  }
  if (options->action == bexa::cli::Action::kHelp) {
    std::cout << bexa::cli::HelpText();
    return 0;
  }
  return bexa::cli::Run(*options);
}
