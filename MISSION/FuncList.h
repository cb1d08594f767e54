#pragma once
// A side's doctrine: small piecewise-linear curves read from a doctrine file (".dtr"). A situation is
// described as (input curve, value) pairs; the doctrine averages the input curves there and answers
// the option whose curve scores highest at that average. FuncList holds such pairs, one per curve
// index, in ascending index order.
#include <cstdint>
#include <string>
#include <vector>

#include "common/ByteReader.h"

/// (curve index, value) pairs, ascending by index, one per index.
class FuncList {
public:
    struct FuncId {
        std::uint16_t id;
        std::int32_t value;
    };
    FuncList() = default;
    FuncList(std::initializer_list<FuncId> entries)
    {
        for (const FuncId& e : entries) Set(e.id, e.value);
    }
    /// Inserts in index order; an entry of the same index takes the value.
    void Set(std::uint16_t id, std::int32_t value);
    const std::vector<FuncId>& Entries() const { return m_entries; }

private:
    std::vector<FuncId> m_entries;
};

class DoctrineCurve {
public:
    /// Segment counts are signed bytes: 128 and above are not curves.
    static constexpr int kMaxSegments = 127;
    struct Segment {
        std::int8_t dx, dy;
    };
    /// y0 at and left of x0, then the segments one after the other, the end value beyond the last.
    std::uint16_t Evaluate(std::uint16_t x) const;
    /// One file record; false (reader failed) on a short record or a count of 128 or more.
    bool Read(ByteReader& r);

    std::int8_t x0 = 0;
    std::int8_t y0 = 0;
    std::vector<Segment> segments;
    std::uint8_t disabled = 1;
    std::uint8_t noData = 1;
};

class Doctrine {
public:
    static constexpr const char* kDefaultFile = "default.dtr";
    Doctrine() = default;
    explicit Doctrine(std::string fileName) : m_fileName(std::move(fileName)) {}

    void SetDefaultFile() { m_fileName = kDefaultFile; }
    const std::string& FileName() const { return m_fileName; }
    void SetFileName(std::string name) { m_fileName = std::move(name); }
    /// Reads the doctrine folder's file of that name; false, the old curves kept, without a name, when
    /// the file cannot be opened or is damaged.
    bool Load();
    /// The curves of a doctrine file's bytes; false, the old curves kept, on damage.
    bool LoadBytes(std::string_view bytes, std::string* why = nullptr);

    /// Integer mean of the enabled input curves named by the list at their values; 0 for none.
    int AverageInputs(const FuncList& inputs) const;
    /// The option id whose enabled curve is strictly highest at the inputs' average (the first listed
    /// on a tie); -1 when no option qualifies.
    std::int32_t ChooseOption(const FuncList& inputs, const FuncList& options) const;

    const std::vector<DoctrineCurve>& Inputs() const { return m_inputs; }
    const std::vector<DoctrineCurve>& Options() const { return m_options; }

private:
    std::string m_fileName;
    std::vector<DoctrineCurve> m_inputs;
    std::vector<DoctrineCurve> m_options;
};
