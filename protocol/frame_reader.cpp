/*
 * Reads frames from a ByteSource. ReceiveFrame fills the fixed header (optionally making the first
 * receive non-blocking), decrypts and checks it, then reads the body into a chain of buffers of at
 * most max_buffer bytes each, and finally decrypts the body. ReadAheadSource sits in front of an
 * inner source: it serves small reads from one buffered receive and passes large reads straight
 * through. ReceiveBufferPool keeps large body buffers between frames under a mutex, so another
 * thread can hand them back.
 */
#include "protocol/frame_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/socket.h"
#include "protocol/pdu_catalogue.h"
#include "protocol/pdu_codec.h"
#include "protocol/pdu_format.h"
#include "protocol/transport_status.h"

namespace bexa::protocol {
namespace {

// Fills data[0, size) from `done` on; false with the error recorded.
bool Fill(ByteSource& source, uint8_t* data, size_t size, size_t done, ReceivedFrame& out) {
  // A closed stream (0) is recorded as a connection reset; a failure records the source's own
  // error.
  while (done < size) {
    long n = source.Receive(data + done, size - done, false);
    if (n <= 0) {
      out.socket_error = n == 0 ? platform::kWsaConnectionReset : source.Error();
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

long ReadAheadSource::Receive(uint8_t* data, size_t size, bool non_blocking) {
  // The buffer is refilled only once it is empty, and a read of kCapacity or more bypasses it
  // entirely. A read returns at most what is buffered: with 10 bytes buffered, a read of 100
  // returns 10.
  if (begin_ == end_) {
    begin_ = end_ = 0;
    if (size >= kCapacity) return Fetch(data, size, non_blocking);
    const long n = Fetch(buffer_, kCapacity, non_blocking);
    if (n <= 0) return n;
    end_ = static_cast<size_t>(n);
  }
  const size_t n = std::min(size, end_ - begin_);
  std::memcpy(data, buffer_ + begin_, n);
  begin_ += n;
  return static_cast<long>(n);
}

long ReadAheadSource::Fetch(uint8_t* into, size_t size, bool non_blocking) {
  // Tries non-blocking receives until the spin has elapsed, returning at once on data, on a close
  // or on any error other than would-block. Only then does it make one blocking receive.
  if (non_blocking || spin_.count() <= 0) return inner_.Receive(into, size, non_blocking);
  const auto deadline = std::chrono::steady_clock::now() + spin_;
  do {
    const long n = inner_.Receive(into, size, true);
    if (n >= 0 || inner_.Error() != platform::kWsaWouldBlock) return n;
  } while (std::chrono::steady_clock::now() < deadline);
  return inner_.Receive(into, size, false);
}

bool ReadAheadSource::Waiting(size_t size) {
  if (end_ - begin_ >= size) return true;
  // Moves the unread bytes to the front so the non-blocking receive can use the whole rest of the
  // buffer. Only one receive is tried, so the answer can be false even while more bytes are on
  // their way.
  std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  const long n = inner_.Receive(buffer_ + end_, kCapacity - end_, true);
  if (n > 0) end_ += static_cast<size_t>(n);
  return end_ - begin_ >= size;
}

bool ReceiveBufferPool::Take(size_t size, PduBuffer& out) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (size_t i = 0; i < kept_.size(); ++i) {
    // A kept buffer is reused only if its capacity lies between size and twice size: a 1 MiB
    // request takes a buffer of 1 to 2 MiB, never a 16 MiB one.
    if (kept_[i].capacity() >= size && kept_[i].capacity() <= 2 * size) {
      out = std::move(kept_[i]);
      kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i));
      out.Reset();
      return true;
    }
  }
  // A new buffer is allocated outside the lock.
  lock.unlock();
  return out.Allocate(size);
}

void ReceiveBufferPool::Give(PduChain&& chain) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Buffers beyond kMaxKept, or smaller than kSmallestKept, are not kept and go away with the
  // chain.
  for (size_t i = 0; i < chain.BufferCount() && kept_.size() < kMaxKept; ++i) {
    if (chain.Buffer(i).capacity() >= kSmallestKept) kept_.push_back(std::move(chain.Buffer(i)));
  }
  chain.Clear();
}

size_t ReceiveBufferSize(long long configured) {
  // Zero or negative settings become 1; larger ones are capped at the ceiling.
  if (configured < 1) return 1;
  return static_cast<size_t>(std::min<long long>(configured, kReceiveBufferCeiling));
}

int ReceiveFrame(ByteSource& source, SessionCipher* cipher, size_t max_buffer,
                 bool would_block_form, ReceivedFrame& out, ReceiveBufferPool* pool) {
  out.body.Clear();
  out.would_block = false;
  out.socket_error = 0;
  max_buffer = std::clamp<size_t>(max_buffer, 1, kReceiveBufferCeiling);

  uint8_t header[kFrameHeaderSize];
  size_t done = 0;
  if (would_block_form) {
    // Only this receive may be non-blocking. Once any header byte has arrived, Fill blocks for the
    // rest, so a partial header is never reported as would-block.
    long n = source.Receive(header, sizeof header, true);
    if (n < 0 && source.Error() == platform::kWsaWouldBlock) {
      out.would_block = true;
      return kStatusOk;
    }
    if (n <= 0) {
      out.socket_error = n == 0 ? platform::kWsaConnectionReset : source.Error();
      return kStatusReceiveFailed;
    }
    done = static_cast<size_t>(n);
  }
  if (!Fill(source, header, sizeof header, done, out)) return kStatusReceiveFailed;
  if (cipher && !DecryptWholeBlocks(*cipher, header, sizeof header)) return kStatusDecryptFailed;

  FrameHeader h;
  PduCodec::ReadFrameHeader(header, sizeof header, h);
  if (!PduCodec::AcceptableHeader(h)) return kStatusDecodeError;

  // Each buffer is allocated only when the previous one is full, so an
  // announced length commits at most one buffer ahead of the bytes.
  size_t left = h.body_length;
  while (left > 0) {
    PduBuffer buffer;
    const size_t size = std::min(left, max_buffer);
    // On any allocation or receive failure the part of the body read so far is dropped.
    if (!(pool ? pool->Take(size, buffer) : buffer.Allocate(size))) {
      out.body.Clear();
      return kStatusReceiveFailed;
    }
    if (!Fill(source, buffer.data(), size, 0, out)) {
      out.body.Clear();
      return kStatusReceiveFailed;
    }
    buffer.SetWritePos(size);
    out.body.Append(std::move(buffer));
    left -= size;
  }

  if (cipher) {
    const size_t total = h.body_length;
    // The first min(total, kFileDataFieldBytes) bytes are always deciphered. The rest is
    // deciphered too, unless the body's first byte is kPduFdta.
    const size_t fields = std::min(total, kFileDataFieldBytes);
    if (!DecryptChainRange(*cipher, out.body, 0, fields)) return kStatusDecryptFailed;
    // The payload after the field part of File data is left to the file
    // cipher of the restore; everything else is deciphered here, on a block
    // grid counted from the 17th byte whatever the buffer sizes.
    if (out.body.Buffer(0).data()[0] != kPduFdta &&
        !DecryptChainRange(*cipher, out.body, fields, total)) {
      return kStatusDecryptFailed;
    }
  }
  return kStatusOk;
}

}  // namespace bexa::protocol
