#pragma once
// Locked id-keyed list that owns its database records and keeps them in ascending id order,
// whatever order a file holds them in. A record read again under an id already present
// takes that id's place (a lookup would have found the later one anyway).
// Database records are read-only catalogue data that are never change-recorded, so this list
// carries no change tracking; what it adds over a plain map is the lock and all-or-nothing reads.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "annex/AnnexFormat.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "zephlib/MPCriticalSection.h"

template <class T>
class AnnexList {
public:
    AnnexList() = default;
    AnnexList(const AnnexList&) = delete;
    AnnexList& operator=(const AnnexList&) = delete;

    /// The record with this id, or null.
    T* Find(std::uint16_t id) const
    {
        ThreadSafe hold(m_lock);
        return id < m_byId.size() ? m_byId[id] : nullptr;
    }

    void Insert(std::unique_ptr<T> record)
    {
        ThreadSafe hold(m_lock);
        const std::uint16_t id = record->id;
        Index(id, record.get());
        m_records[id] = std::move(record);
    }

    /// Takes the record with this id out and deletes it; false when there is none.
    bool Remove(std::uint16_t id)
    {
        ThreadSafe hold(m_lock);
        if (id < m_byId.size()) m_byId[id] = nullptr;
        return m_records.erase(id) != 0;
    }

    /// The id a new record takes: one above the highest, else (65535 in use) the lowest unused id
    /// from 1; 0 when every id is taken.
    std::uint16_t NextFreeId() const
    {
        ThreadSafe hold(m_lock);
        if (m_records.empty()) return 1;
        const std::uint16_t highest = m_records.rbegin()->first;
        if (highest < 0xFFFF) return static_cast<std::uint16_t>(highest + 1);
        std::uint32_t expected = 1;
        for (const auto& [id, rec] : m_records) {
            if (id == 0) continue;
            if (id != expected) return static_cast<std::uint16_t>(expected);
            ++expected;
        }
        return expected <= 0xFFFF ? static_cast<std::uint16_t>(expected) : 0;
    }

    /// Exchanges the records of two lists (a reload keeps the old ones until the new ones are whole).
    void SwapRecords(AnnexList& other)
    {
        if (&other == this) return;
        ThreadSafe hold(m_lock);
        ThreadSafe holdOther(other.m_lock);
        m_records.swap(other.m_records);
        m_byId.swap(other.m_byId);
    }

    void RemoveAll()
    {
        ThreadSafe hold(m_lock);
        m_records.clear();
        m_byId.clear();
    }

    std::size_t Count() const
    {
        ThreadSafe hold(m_lock);
        return m_records.size();
    }

    /// Visits every record in ascending id order. The list stays locked meanwhile; a record the visit
    /// adds is visited when its id lies ahead.
    template <class F>
    void ForEach(F&& f) const
    {
        ThreadSafe hold(m_lock);
        // By index, so a record added or removed meanwhile leaves the walk sound.
        for (std::size_t i = 0; i < m_byId.size(); ++i)
            if (T* rec = m_byId[i]) f(*rec);
    }

    std::vector<std::uint16_t> Ids() const
    {
        ThreadSafe hold(m_lock);
        std::vector<std::uint16_t> ids;
        ids.reserve(m_records.size());
        for (std::size_t i = 0; i < m_byId.size(); ++i)
            if (m_byId[i]) ids.push_back(static_cast<std::uint16_t>(i));
        return ids;
    }

    /// Whole-list form: u16 count, then the records. All or nothing: on a short or damaged
    /// stream nothing is added, false is returned and `error` says which record failed.
    /// With `stop`: the read ends (false, nothing added) at the first record after it was set.
    bool ReadList(ByteReader& r, const AnnexFormat& f, std::string* error = nullptr, const std::atomic<bool>* stop = nullptr)
    {
        return ReadSome(r, f, nullptr, error, stop);
    }

    /// Like ReadList, keeping only the records whose ids are in `keep`.
    bool ReadListKeeping(ByteReader& r, const AnnexFormat& f, const std::set<std::uint16_t>& keep,
                         std::string* error = nullptr)
    {
        return ReadSome(r, f, &keep, error);
    }

    void WriteList(ByteWriter& w) const
    {
        ThreadSafe hold(m_lock);
        if (!w.count16(m_records.size(), "records")) return;
        for (const T* rec : m_byId)
            if (rec) rec->Write(w);
    }

private:
    bool ReadSome(ByteReader& r, const AnnexFormat& f, const std::set<std::uint16_t>* keep, std::string* error,
                  const std::atomic<bool>* stop = nullptr)
    {
        const std::uint16_t count = r.u16();
        if (!r.ok()) return Fail(error, "no record count");
        // Every record starts with at least a u16 (the country with its last), so a count the
        // bytes left cannot hold is damage, not a reason to allocate.
        if (static_cast<std::size_t>(count) * 2 > r.Left())
            return Fail(error, "record count " + std::to_string(count) + " exceeds the file");
        std::vector<std::unique_ptr<T>> read;
        read.reserve(count);
        for (std::uint16_t i = 0; i < count; ++i) {
            if (stop != nullptr && stop->load()) return Fail(error, "stopped");
            auto rec = std::make_unique<T>();
            rec->Read(r, f);
            if (!r.ok())
                return Fail(error, "record " + std::to_string(i + 1) + " of " + std::to_string(count) + ": " + r.Error());
            if (const char* bad = rec->Check())
                return Fail(error, "record id " + std::to_string(rec->id) + ": " + bad);
            if (!keep || keep->count(rec->id)) read.push_back(std::move(rec));
        }
        ThreadSafe hold(m_lock);
        for (auto& rec : read) {
            const std::uint16_t id = rec->id;
            Index(id, rec.get());
            m_records[id] = std::move(rec);
        }
        return true;
    }

    static bool Fail(std::string* error, const std::string& text)
    {
        if (error) *error = text;
        return false;
    }

    // Called with the lock held.
    void Index(std::uint16_t id, T* record)
    {
        if (id >= m_byId.size()) m_byId.resize(static_cast<std::size_t>(id) + 1, nullptr);
        m_byId[id] = record;
    }

    mutable MPCriticalSection m_lock;
    std::map<std::uint16_t, std::unique_ptr<T>> m_records;
    // The records by id, up to the highest one in use: a find is a step, not a walk down the tree (the
    // sanity checks look up every reference of every record).
    std::vector<T*> m_byId;
};
