/*
 * Links the restore code to the session. It builds a RestoreContext from the session's parameters
 * and security data, opens and logs on the session's connection, and turns the connection's send
 * operations and the values of the last received PDU into restore-level results. Connection and
 * Peer throw CBackupException when no connection or peer exists. The peer lives only from
 * OpenAndLogOn until CloseAndDropCipher.
 */
#include "restore/session_restore_connection.h"

#include "platform/locale.h"
#include "protocol/pdu_tags.h"
#include "protocol/transport_status.h"
#include "util/exceptions.h"

namespace bexa {
namespace tag = protocol::tag;

namespace {
// Error codes passed to CBackupException by this file.
constexpr uint32_t kNoConnection = 101;
constexpr uint32_t kUnexpectedPdu = 109;
}  // namespace

RestoreContext RestoreContextOf(Session& session) {
  const SessionParameters& p = session.parameters();
  RestoreContext context;
  context.user = p.user;
  context.password = p.password;
  context.server = p.server;
  context.port = p.port;
  context.firewall_enabled = p.firewall_enabled;
  context.firewall_server = p.firewall_server;
  context.firewall_port = p.firewall_port;
  context.secret_key = session.security().secretKey;
  context.computer_name = session.ComputerName();
  context.domain_name = session.DomainName();
  context.volume_computers = session.volume_to_computer();
  context.thousands = platform::ThousandSeparator();
  // The lambda captures the session by reference, so the context must not outlive the session.
  context.text = [&session](int id) { return std::u16string(session.texts().Get(id)); };
  return context;
}

SessionRestoreConnection::SessionRestoreConnection(Session& session, CancelSource* cancel,
                                                   ExpandFunction expand)
    : session_(session), cancel_(cancel), expand_(std::move(expand)) {}

SessionRestoreConnection::~SessionRestoreConnection() = default;

protocol::ClientProtocol& SessionRestoreConnection::Connection() {
  protocol::ClientProtocol* c = session_.connection();
  if (!c) throw CBackupException(kNoConnection);
  return *c;
}

void SessionRestoreConnection::OpenAndLogOn() {
  // Logon is attempted only when the connection opened; the peer is created after it and refers to
  // that connection.
  if (!session_.OpenConnection()) throw CBackupException(kNoConnection);
  session_.LogOn();
  peer_ = std::make_unique<ConnectionTransferPeer>(Connection());
}

// Returns an empty FileCipher when no data cipher was built. The decrypt function holds a raw
// pointer to security.dataCipher, so it must not be used after CloseAndDropCipher drops that
// cipher.
FileCipher SessionRestoreConnection::BuildDataCipher() {
  SecurityFields& security = session_.security();
  const SessionParameters& p = session_.parameters();
  bexa::BuildDataCipher(security, p.user, p.password);
  CryptoProvider* cipher = security.dataCipher.get();
  if (!cipher) return {};
  return {cipher->BlockSize(),
          [cipher](uint8_t* data, size_t length) {
            // The length is narrowed to 32 bits for DecryptBlocks.
            return cipher->DecryptBlocks(data, static_cast<uint32_t>(length));
          }};
}

void SessionRestoreConnection::CloseAndDropCipher() {
  // The peer goes first because it refers to the connection about to close.
  peer_.reset();
  session_.CloseConnection();
  DropDataCipher(session_.security());
}

bool SessionRestoreConnection::SendRestoreVolumeList(const std::vector<std::u16string>& volume_paths,
                                                     const std::vector<std::u16string>& keys) {
  return Connection().SendRestoreVolumeListRequest(volume_paths, keys) == protocol::kStatusOk;
}

bool SessionRestoreConnection::SendRestoreFileList(
    const std::u16string& root, const std::vector<std::pair<std::u16string, std::u16string>>& files) {
  return Connection().SendRestoreFileListRequest(root, files) == protocol::kStatusOk;
}

int SessionRestoreConnection::WaitForPdu() {
  // A failed wait becomes an exception with the unexpected-PDU code. Any other type is returned to
  // the caller.
  const int type = session_.WaitForPdu(cancel_, /*throw_on_failure=*/true);
  if (type == Session::kWaitFailed) throw CBackupException(kUnexpectedPdu);
  return type;
}

std::vector<VolumeAnswer> SessionRestoreConnection::VolumeAnswers() {
  std::vector<VolumeAnswer> out;
  // Reads the answer records of the PDU last received; one entry per record, in order.
  for (const auto& r : Connection().values().Records(tag::kVolumeAnswerRecord))
    out.push_back({r.Int(tag::kVolumeStatus), r.Text(tag::kKeyHint)});
  return out;
}

FileStatusAnswer SessionRestoreConnection::RestoreFileStatus() {
  const auto& v = Connection().values();
  return {v.Text(tag::kFilePath), v.Int(tag::kServerFileStatus)};
}

FileInformation SessionRestoreConnection::FileInfo() {
  const auto& v = Connection().values();
  FileInformation f;
  f.path = v.Text(tag::kFilePath);
  f.compression = v.Int(tag::kCompression);
  f.encrypted = v.Int(tag::kEncryptionFlag);
  f.backup_date = v.Text(tag::kBackupDate);
  f.size = v.Wide(tag::kFileSize);
  f.attributes = static_cast<uint32_t>(v.Int(tag::kAttributes));
  f.creation = v.Text(tag::kCreationTime);
  f.last_write = v.Text(tag::kModificationDate);
  f.last_access = v.Text(tag::kLastAccessTime);
  f.crc32 = static_cast<uint32_t>(v.Int(tag::kCrc));
  return f;
}

// Checks the connection without throwing: it must exist and must have recorded no socket error.
bool SessionRestoreConnection::Usable() {
  protocol::ClientProtocol* c = session_.connection();
  return c && c->LastSocketError() == 0;
}

void SessionRestoreConnection::SendFileStatus(int32_t status) {
  // The size and further value always go out as 0.
  Connection().SendFileStatus(status, 0, 0);
}

void SessionRestoreConnection::SendAbort(int32_t reason) { Connection().SendAbort(reason); }

// Does nothing without a connection, unlike SendAbort, which throws through Connection.
void SessionRestoreConnection::SendCancel() {
  if (protocol::ClientProtocol* c = session_.connection()) c->SendCancelRequest();
}

// Throws the no-connection code before OpenAndLogOn or after CloseAndDropCipher.
TransferPeer& SessionRestoreConnection::Peer() {
  if (!peer_) throw CBackupException(kNoConnection);
  return *peer_;
}

}  // namespace bexa
