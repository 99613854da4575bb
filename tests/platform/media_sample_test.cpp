// A media sample's type change and media times, the slots a host's parser calls on the
// samples of our input's allocator: what is set comes back, as a copy the caller owns, and
// a sample handed out again by its pool carries neither.
#include <gtest/gtest.h>

#include "platform/com_ptr.h"
#include "platform/memory_allocator.h"
#include "platform/memory_media_sample.h"

namespace {
TEST(MediaSample, CarriesATypeChangeAsACopyTheCallerOwns) {
  auto sample = ComPtr<MemoryMediaSample>::Adopt(MemoryMediaSample::Create(64, true));
  // A non-null sentinel shows that GetMediaType writes nullptr when no type is set, rather than
  // leaving the pointer as it was.
  AM_MEDIA_TYPE* type = reinterpret_cast<AM_MEDIA_TYPE*>(1);
  EXPECT_EQ(sample->GetMediaType(&type), S_FALSE);
  EXPECT_EQ(type, nullptr);

  MediaType stereo = MediaType::Audio(FloatWaveFormat(48000, 2));
  // SetMediaType takes a non-const pointer, hence the const_cast; the test's own MediaType keeps
  // its format block.
  ASSERT_EQ(sample->SetMediaType(const_cast<AM_MEDIA_TYPE*>(&stereo.Get())), S_OK);
  ASSERT_EQ(sample->GetMediaType(&type), S_OK);
  ASSERT_NE(type, nullptr);
  // A different pbFormat address shows the returned type is a deep copy, which is why it is freed
  // here with DeleteMediaType while stereo keeps its own block.
  EXPECT_NE(type->pbFormat, stereo.Get().pbFormat);
  EXPECT_EQ(MediaType::WaveFormatOf(*type)->nChannels, 2);
  DeleteMediaType(type);

  // A null type clears the stored one; a null out-pointer is refused with E_POINTER rather than
  // written through.
  EXPECT_EQ(sample->SetMediaType(nullptr), S_OK);
  EXPECT_EQ(sample->GetMediaType(&type), S_FALSE);
  EXPECT_EQ(sample->GetMediaType(nullptr), E_POINTER);
}

TEST(MediaSample, KeepsMediaTimesUntilCleared) {
  auto sample = ComPtr<MemoryMediaSample>::Adopt(MemoryMediaSample::Create(64, false));
  std::int64_t start = -1, end = -1;
  EXPECT_EQ(sample->GetMediaTime(&start, &end), VFW_E_MEDIA_TIME_NOT_SET);
  std::int64_t from = 4410, to = 8820;
  ASSERT_EQ(sample->SetMediaTime(&from, &to), S_OK);
  ASSERT_EQ(sample->GetMediaTime(&start, &end), S_OK);
  EXPECT_EQ(start, 4410);
  EXPECT_EQ(end, 8820);
  // Null start and end pointers clear the media times, so the next query reports them unset again.
  ASSERT_EQ(sample->SetMediaTime(nullptr, nullptr), S_OK);
  EXPECT_EQ(sample->GetMediaTime(&start, &end), VFW_E_MEDIA_TIME_NOT_SET);
}

TEST(MediaSample, APooledSampleHandedOutAgainCarriesNoTypeOrTimes) {
  auto allocator = ComPtr<MemoryAllocator>::Adopt(MemoryAllocator::Create());
  // One buffer of 256 bytes with alignment 1, so the second GetBuffer must hand back the very
  // sample the first request used.
  ALLOCATOR_PROPERTIES wanted{1, 256, 1, 0}, granted{};
  ASSERT_EQ(allocator->SetProperties(&wanted, &granted), S_OK);
  ASSERT_EQ(allocator->Commit(), S_OK);
  {
    ComPtr<IMediaSample> sample;
    ASSERT_EQ(allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0), S_OK);
    MediaType mono = MediaType::Audio(FloatWaveFormat(44100, 1));
    std::int64_t from = 1, to = 2;
    sample->SetMediaType(const_cast<AM_MEDIA_TYPE*>(&mono.Get()));
    sample->SetMediaTime(&from, &to);
  }
  ComPtr<IMediaSample> again;
  ASSERT_EQ(allocator->GetBuffer(again.Put(), nullptr, nullptr, 0), S_OK);
  AM_MEDIA_TYPE* type = nullptr;
  std::int64_t start = 0, end = 0;
  EXPECT_EQ(again->GetMediaType(&type), S_FALSE);
  EXPECT_EQ(again->GetMediaTime(&start, &end), VFW_E_MEDIA_TIME_NOT_SET);
  // The sample goes back to the pool before Decommit, so the pool's only buffer is no longer held
  // by the test.
  again.Reset();
  allocator->Decommit();
}
}  // namespace
