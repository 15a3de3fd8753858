/*
 * Adapts the session connection to a file transfer. Next first hands out the remaining buffers of
 * a pending File data payload, one per call, and only then receives the next PDU. A received
 * payload is detached from the values record into a shared chain. The chain's deleter returns its
 * buffers to the connection's receive pool, if the connection still lives, once the last block
 * referring to it is released. pending_, next_segment_ and pending_last_ carry that progress
 * between calls.
 */
#include "restore/connection_transfer_peer.h"

#include "protocol/pdu_catalogue.h"
#include "protocol/pdu_tags.h"

namespace bexa {

ConnectionTransferPeer::ConnectionTransferPeer(protocol::ClientProtocol& connection)
    : connection_(connection) {}

// Empty buffers are skipped. Each returned block shares ownership of the whole chain.
bool ConnectionTransferPeer::NextSegment(DataBlock& block, bool& last) {
  while (pending_ && next_segment_ < pending_->BufferCount()) {
    auto content = pending_->Buffer(next_segment_++).Content();
    if (content.empty()) continue;
    // Aliasing owner: the block keeps the whole chain alive.
    block.owner = std::shared_ptr<void>(pending_, content.data());
    block.data = content.data();
    block.size = content.size();
    bool more = false;
    // Looks ahead for a later non-empty buffer, so last is set only on the final buffer that has
    // data. For buffers of 4096 and 0 bytes with the last-block flag, the first call already gives
    // 4096 bytes with last true.
    for (size_t i = next_segment_; i < pending_->BufferCount(); ++i)
      more = more || pending_->Buffer(i).Size() > 0;
    last = pending_last_ && !more;
    // The peer drops its own reference; the handed-out blocks keep the chain alive.
    if (!more) pending_.reset();
    return true;
  }
  pending_.reset();
  return false;
}

TransferPeer::Received ConnectionTransferPeer::Next(DataBlock& block, bool& last,
                                                    std::u16string& verify_text,
                                                    uint32_t& verify_crc) {
  // Clears the outputs, so a non-data result never carries a stale block.
  block = DataBlock{};
  last = false;
  if (NextSegment(block, last)) return Received::kFileData;

  int type = 0;
  // The receive uses the connection's blocking form.
  const int status = connection_.Receive(type);
  if (status == protocol::kStatusDecodeError) return Received::kProtocolError;
  if (status != protocol::kStatusOk) return Received::kFailed;
  protocol::PduValues& values = connection_.values();
  if (type == protocol::kPduFdta) {
    pending_last_ = values.Int(protocol::tag::kLastBlock) != 0;
    // Once the writer is done with the payload its buffers serve the next
    // bodies, instead of fresh memory for every block of a large file.
    pending_ = std::shared_ptr<protocol::PduChain>(
        new protocol::PduChain(values.ReceivedPayload().Release()),
        [pool = connection_.receive_pool()](protocol::PduChain* chain) {
          if (auto p = pool.lock()) p->Give(std::move(*chain));
          delete chain;
        });
    next_segment_ = 0;
    // A File data PDU without payload yields no segment. The result is an empty block whose last
    // flag comes from the PDU.
    if (!NextSegment(block, last)) last = pending_last_;
    return Received::kFileData;
  }
  if (type == protocol::kPduVerr) {
    verify_text = values.Text(protocol::tag::kFilePath);
    // The CRC field is read as an integer and reinterpreted as unsigned 32 bits.
    verify_crc = static_cast<uint32_t>(values.Int(protocol::tag::kVerifyCrc));
    return Received::kVerify;
  }
  return Received::kOther;
}

void ConnectionTransferPeer::SendAbort(int32_t reason) { connection_.SendAbort(reason); }

void ConnectionTransferPeer::SendVerifyResponse(int32_t status) {
  connection_.SendFileVerifyResponse(status, 0, 0, u"");
}

}  // namespace bexa
