/*
 * Exercises the in-memory stream and the memory media sample. Reads report the bytes moved and
 * answer S_FALSE when they come up short. Writes append until a set limit, then fail while still
 * reporting the partial count. A sample keeps its times, bounds its data length by its capacity,
 * and answers the silence interface only when created with the flag.
 */
#include "platform/memory_stream.h"

#include <gtest/gtest.h>

#include "platform/com_ptr.h"
#include "platform/memory_media_sample.h"

TEST(MemoryStream, ReadsReportBytesMovedAndShortReadsAnswerFalse) {
  auto stream = ComPtr<MemoryStream>::Adopt(MemoryStream::Create({1, 2, 3}));
  std::uint8_t bytes[4] = {};
  ULONG moved = 99;
  // The first read takes two of the three bytes; the next asks for four, gets only the third and
  // returns S_FALSE; after that a read moves nothing.
  EXPECT_EQ(stream->Read(bytes, 2, &moved), S_OK);
  EXPECT_EQ(moved, 2u);
  EXPECT_EQ(stream->Read(bytes, 4, &moved), S_FALSE);
  EXPECT_EQ(moved, 1u);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(stream->Read(bytes, 4, &moved), S_FALSE);
  EXPECT_EQ(moved, 0u);
}

TEST(MemoryStream, WritesAppendUntilTheLimit) {
  auto stream = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
  stream->SetWriteLimit(5);
  const std::uint8_t bytes[4] = {9, 8, 7, 6};
  ULONG moved = 0;
  EXPECT_EQ(stream->Write(bytes, 4, &moved), S_OK);
  // With a limit of five and four bytes already written, only one more fits: moved is 1 and the
  // call fails with STG_E_MEDIUMFULL.
  EXPECT_EQ(stream->Write(bytes, 4, &moved), STG_E_MEDIUMFULL);
  EXPECT_EQ(moved, 1u);
  EXPECT_EQ(stream->Bytes(), (std::vector<std::uint8_t>{9, 8, 7, 6, 9}));
}

TEST(MemoryMediaSample, TimesAndSilenceFlag) {
  auto sample = ComPtr<MemoryMediaSample>::Adopt(MemoryMediaSample::Create(64, false));
  REFERENCE_TIME start = 0, end = 0;
  EXPECT_EQ(sample->GetTime(&start, &end), VFW_E_SAMPLE_TIME_NOT_SET);
  const REFERENCE_TIME at = 10'000'000;
  // A null end sets only the start, so GetTime answers VFW_S_NO_STOP_TIME, which is still a
  // success code.
  sample->SetTime(&at, nullptr);
  EXPECT_EQ(sample->GetTime(&start, &end), VFW_S_NO_STOP_TIME);
  EXPECT_EQ(start, at);
  // 65 is one byte past the 64-byte capacity passed to Create.
  EXPECT_EQ(sample->SetActualDataLength(65), VFW_E_BUFFER_OVERFLOW);
  // Without the flag the sample does not answer the silence interface.
  void* silence = nullptr;
  EXPECT_EQ(sample->QueryInterface(IID_ISampleSilence, &silence), E_NOINTERFACE);
  auto flagged = ComPtr<MemoryMediaSample>::Adopt(MemoryMediaSample::Create(64, true));
  // The silence interface is reached through the sample's IMediaSample pointer, as a host would
  // reach it.
  ComPtr<ISampleSilence> flag = ComPtr<IMediaSample>(flagged.Get()).As<ISampleSilence>(IID_ISampleSilence);
  ASSERT_TRUE(flag);
  flag->SetSilent(1);
  EXPECT_TRUE(flagged->IsSilent());
}
