// Receiving one frame from a byte stream: the header, then the body read
// straight into buffers of a bounded size, then the session cipher's
// decryption. Works on any byte source, so it is tested and fuzzed without a
// socket.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "protocol/pdu_buffer.h"
#include "protocol/session_cipher.h"

namespace bexa::protocol {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // One receive of up to `size` bytes: the count (>0), 0 when the peer
  // closed the stream, or -1 on failure (Error() then tells the WinSock code).
  // non_blocking: fail with 10035 at once when nothing is waiting.
  virtual long Receive(uint8_t* data, size_t size, bool non_blocking) = 0;
  virtual int Error() const = 0;
};

// A source that takes small reads in one larger receive: the header and the
// fields of the next PDUs usually come in the same receive, instead of one
// system call for each header and each body. A read at least as large as
// the buffer goes straight to the inner source, so the payload of File data
// is still received into its own buffer.
class ReadAheadSource : public ByteSource {
 public:
  static constexpr size_t kCapacity = 2048;

  explicit ReadAheadSource(ByteSource& inner) : inner_(inner) {}
  long Receive(uint8_t* data, size_t size, bool non_blocking) override;
  int Error() const override { return inner_.Error(); }
  // True when at least `size` bytes are waiting, reading what has arrived
  // without blocking.
  bool Waiting(size_t size);
  // Forgets the bytes read ahead (the connection is closed or new).
  void Clear() { begin_ = end_ = 0; }
  // How long a blocking read keeps trying without blocking before it
  // sleeps (0: not at all). A thread that sleeps for a moment pays for
  // being woken again, which on a virtual machine is much of a small
  // request's time; the answer to a request mostly comes sooner.
  void SetSpin(std::chrono::microseconds spin) { spin_ = spin; }

 private:
  // One receive from the inner source into `into`, blocking after the spin.
  long Fetch(uint8_t* into, size_t size, bool non_blocking);

  ByteSource& inner_;
  std::chrono::microseconds spin_{0};
  uint8_t buffer_[kCapacity];
  size_t begin_ = 0, end_ = 0;
};

// The largest receive buffer ever used, whatever the setting says: a frame
// header may announce up to 2 GiB, and no more than this is committed before
// the bytes that fill it arrive.
constexpr size_t kReceiveBufferCeiling = 16u << 20;

// Clamps a configured receive buffer size to 1..kReceiveBufferCeiling.
size_t ReceiveBufferSize(long long configured);

// Receive buffers kept for reuse by one connection: a large body buffer
// handed back after its PDU was consumed serves the next body, so that a
// stream of File data does not fault fresh pages in for every block. The
// writer of a restore hands buffers back from its own thread.
class ReceiveBufferPool {
 public:
  static constexpr size_t kMaxKept = 32;
  static constexpr size_t kSmallestKept = 64 * 1024;

  // A buffer whose content will be `size` bytes: a kept one when one is
  // large enough, else a new one. False when memory cannot be had.
  bool Take(size_t size, PduBuffer& out);
  // Takes the buffers of a consumed chain back (small ones are dropped).
  void Give(PduChain&& chain);

 private:
  std::mutex mutex_;
  std::vector<PduBuffer> kept_;  // guarded by mutex_
};

struct ReceivedFrame {
  PduChain body;
  bool would_block = false;  // the would-block form found nothing waiting
  int socket_error = 0;      // WinSock code of a failure (10054 for a closed stream)
};

// Receives one frame (see the transport's receive rules). `cipher` is null
// while encryption is off. `would_block_form` makes only the very first
// receive non-blocking. Returns kStatusOk (also with would_block set),
// kStatusDecodeError for a bad header (before any body byte is read),
// kStatusReceiveFailed or kStatusDecryptFailed.
// `pool` (optional) supplies the body buffers.
int ReceiveFrame(ByteSource& source, SessionCipher* cipher, size_t max_buffer,
                 bool would_block_form, ReceivedFrame& out, ReceiveBufferPool* pool = nullptr);

}  // namespace bexa::protocol
