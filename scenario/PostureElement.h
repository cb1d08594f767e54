#pragma once
// The posture of the owning side towards one other side (the element's id).
#include <cstdint>

#include "common/IDListOfFileMgr.h"
#include "common/TreeListBase.h"

/// Posture codes as stored; 0 stands for "no posture" in answers.
enum class Posture : std::uint8_t { None = 0, Hostile = 1, Friendly = 2, Neutral = 3 };

class PostureElement : public TreeList<PostureElement> {
public:
    static constexpr const char kListTypeName[] = "PostureElement";
    static constexpr std::size_t kRecordBytes = 3;

    PostureElement() = default;
    PostureElement(std::uint16_t otherSideId, std::uint8_t posture) : TreeList<PostureElement>(otherSideId)
    {
        posture_.SetRaw(posture);
    }

    std::uint8_t Get() const { return posture_; }
    void Set(std::uint8_t p) { posture_ = p; }

    /// u16 other side id, one byte posture.
    void Write(ByteWriter& w) const;
    bool Read(ByteReader& r);

    void BindTracker(TrackSet mask) override;
    void Record(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    template <class Io>
    void ClientMembers(Io& io);
    int Playback(ByteReader& r, bool forward) override;

private:
    Datatype<std::uint8_t> posture_{static_cast<std::uint8_t>(Posture::Neutral)};  ///< member 0
};

template <>
struct IDListTraits<PostureElement> : IDListDefaultTraits<PostureElement> {
    static constexpr bool kHasFilteredRead = false;
    static constexpr std::size_t kMinRecordBytes = PostureElement::kRecordBytes;
};

using PostureList = IDListOfFileMgr<PostureElement, true>;
