/*
 * Tests ConnectionTransferPeer, which turns what a ClientProtocol receives into the kinds Next
 * reports: file data blocks, a verify request with its text and CRC, other PDUs, protocol errors
 * and failures. A ScriptedPeer plays the far end from a fixed script and records any answers; Join
 * waits for it. Each file data block takes over the receive buffer it arrived in through its
 * owner.
 */
#include "restore/connection_transfer_peer.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/scripted_peer.h"

namespace bexa {
namespace {

using protocol::ProtocolConnection;
using testing::ScriptedPeer;
using Received = TransferPeer::Received;

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 % 253);
  return bytes;
}

TEST(ConnectionTransferPeer, FileDataComesOneBlockPerReceiveBufferWithoutCopies) {
  const std::vector<uint8_t> big = Pattern(600000 - 16);  // a body of 600,000 bytes
  const std::vector<uint8_t> small = Pattern(10);
  ScriptedPeer peer;
  std::vector<int> answers;
  peer.Serve([&](ProtocolConnection& s) {
    s.SendFileData(false, big.data(), big.size());
    s.SendFileData(true, small.data(), small.size());
    s.values().SetText(protocol::tag::kFilePath, u"report.doc");
    s.values().SetInt(protocol::tag::kVerifyCrc, static_cast<int64_t>(0xCAFEF00Du));
    s.SendPdu(protocol::kPduVerr);
    int type = 0;
    // The peer records at most two answers and stops early on a nonzero receive status.
    for (int i = 0; i < 2 && s.Receive(type) == 0; ++i) answers.push_back(type);
  });
  protocol::ClientProtocol client(testing::PeerOptions());  // receive buffers of 262,188
  ASSERT_EQ(client.Connect(peer.port(), "127.0.0.1"), 0);
  ConnectionTransferPeer transfer(client);

  std::vector<uint8_t> joined;
  std::vector<size_t> sizes;
  std::vector<bool> lasts;
  std::u16string text;
  uint32_t crc = 0;
  DataBlock block;
  bool last = false;
  while (!last) {
    ASSERT_EQ(transfer.Next(block, last, text, crc), Received::kFileData);
    ASSERT_NE(block.owner, nullptr);
    joined.insert(joined.end(), block.data, block.data + block.size);
    sizes.push_back(block.size);
    lasts.push_back(last);
    // The connection keeps nothing of it: the block owns its buffer.
    EXPECT_TRUE(client.values().ReceivedPayload().Empty());
  }
  // The 600,000-byte body splits over 262,188-byte buffers: the first is short by the 16 field
  // bytes, and 75,624 is the remainder. The 10-byte last PDU makes a fourth block.
  EXPECT_EQ(sizes, (std::vector<size_t>{262188 - 16, 262188, 75624, 10}));
  EXPECT_EQ(lasts, (std::vector<bool>{false, false, false, true}));
  std::vector<uint8_t> expected = big;
  expected.insert(expected.end(), small.begin(), small.end());
  EXPECT_EQ(joined, expected);

  ASSERT_EQ(transfer.Next(block, last, text, crc), Received::kVerify);
  EXPECT_EQ(text, u"report.doc");
  EXPECT_EQ(crc, 0xCAFEF00Du);
  // These answers reach the peer as VERP, then ABRT.
  transfer.SendVerifyResponse(1);
  transfer.SendAbort(6);
  peer.Join();
  EXPECT_EQ(answers, (std::vector<int>{protocol::kPduVerp, protocol::kPduAbrt}));
}

// A written block's buffer goes back to the connection and receives a later
// block; a block that outlives its connection is simply freed.
TEST(ConnectionTransferPeer, WrittenBuffersServeTheNextBlocks) {
  const std::vector<uint8_t> data = Pattern(100000);
  ScriptedPeer peer;
  peer.Serve([&](ProtocolConnection& s) {
    for (int i = 0; i < 3; ++i) s.SendFileData(i == 2, data.data(), data.size());
  });
  DataBlock kept;
  {
    protocol::ClientProtocol client(testing::PeerOptions());
    ASSERT_EQ(client.Connect(peer.port(), "127.0.0.1"), 0);
    ConnectionTransferPeer transfer(client);
    std::u16string text;
    uint32_t crc = 0;
    bool last = false;
    DataBlock block;
    ASSERT_EQ(transfer.Next(block, last, text, crc), Received::kFileData);
    const uint8_t* first = block.data;
    block = DataBlock{};  // written
    ASSERT_EQ(transfer.Next(block, last, text, crc), Received::kFileData);
    // The same address shows that dropping the first block returned its buffer, which then
    // received the second block.
    EXPECT_EQ(block.data, first);
    EXPECT_EQ(std::vector<uint8_t>(block.data, block.data + block.size), data);
    ASSERT_EQ(transfer.Next(kept, last, text, crc), Received::kFileData);
    EXPECT_TRUE(last);
    peer.Join();
  }
  EXPECT_EQ(std::vector<uint8_t>(kept.data, kept.data + kept.size), data);
}

TEST(ConnectionTransferPeer, EmptyLastBlockOtherPduAndFailures) {
  ScriptedPeer peer;
  peer.Serve([&](ProtocolConnection& s) {
    // The script is a last FDTA with no payload, then a heartbeat, then a raw header the client
    // rejects.
    s.SendFileData(true, nullptr, 0);
    s.SendHeartbeat();
    const uint8_t bad_header[8] = {3, 0, 0, 0, 0, 0, 0, 4};
    s.socket().Send(bad_header, sizeof bad_header);
  });
  protocol::ClientProtocol client(testing::PeerOptions());
  ASSERT_EQ(client.Connect(peer.port(), "127.0.0.1"), 0);
  ConnectionTransferPeer transfer(client);
  DataBlock block;
  bool last = false;
  std::u16string text;
  uint32_t crc = 0;
  ASSERT_EQ(transfer.Next(block, last, text, crc), Received::kFileData);
  EXPECT_EQ(block.size, 0u);
  EXPECT_TRUE(last);
  EXPECT_EQ(transfer.Next(block, last, text, crc), Received::kOther);
  // A rejected header gives kProtocolError, and once the client is closed Next gives kFailed.
  EXPECT_EQ(transfer.Next(block, last, text, crc), Received::kProtocolError);
  peer.Join();
  client.Close();
  EXPECT_EQ(transfer.Next(block, last, text, crc), Received::kFailed);
}

}  // namespace
}  // namespace bexa
