/*
 * Keeps sorted index and value pairs and answers doctrine questions by running them through
 * piecewise-linear curves. Curves come from a byte buffer, which Load fills from a file, and they
 * replace the old ones after the whole buffer has parsed. A choice takes two stages: the enabled
 * input curves are averaged at the listed values, then the enabled option curves are evaluated at
 * that average and the highest wins. Indices beyond the loaded curves are skipped, so with no
 * curves loaded the average is 0 and the option is -1.
 */
#include "MISSION/FuncList.h"

#include <fstream>
#include <iterator>

#include "Arena/GameSettings.h"
#include "platform/Paths.h"

void FuncList::Set(std::uint16_t id, std::int32_t value)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->id == id) {
            it->value = value;
            return;
        }
        if (it->id > id) {
            m_entries.insert(it, {id, value});
            return;
        }
    }
    m_entries.push_back({id, value});
}

// Walks the segments from (x0, y0), adding whole ones until x falls inside one. From (0, 10) with
// segments (10, 20) and (5, -10), x = 5 gives 20, x = 12 gives 30 - 4 = 26 and x = 100 gives 20.
std::uint16_t DoctrineCurve::Evaluate(std::uint16_t x) const
{
    int y = y0;
    if (segments.empty() || x <= x0) return static_cast<std::uint16_t>(y0);
    int b = x0;
    for (const Segment& s : segments) {
        if (x > b + s.dx) {
            y += s.dy;
            b += s.dx;
        } else {
            // A zero-width segment is passed over by the branch above; dx is never 0 here.
            y += s.dy * (x - b) / s.dx;
            break;
        }
    }
    return static_cast<std::uint16_t>(y);
}

bool DoctrineCurve::Read(ByteReader& r)
{
    const std::uint8_t none = r.u8(), off = r.u8();
    const std::int8_t count = r.i8(), x = r.i8(), y = r.i8();
    if (!r.ok()) return false;
    if (count < 0) {
        r.Fail("doctrine curve with " + std::to_string(static_cast<std::uint8_t>(count)) + " segments");
        return false;
    }
    std::vector<Segment> read;
    // With none set the count is ignored and no segment bytes are consumed, so the next record
    // starts right after the five header bytes.
    if (count != 0 && none == 0) {
        if (!r.CheckCount(static_cast<std::size_t>(count), 2, "doctrine curve segments")) return false;
        for (int i = 0; i < count; ++i) {
            const std::int8_t dx = r.i8(), dy = r.i8();
            read.push_back({dx, dy});
        }
        if (!r.ok()) return false;
    }
    noData = none;
    disabled = off;
    x0 = x;
    y0 = y;
    segments = std::move(read);
    return true;
}

bool Doctrine::LoadBytes(std::string_view bytes, std::string* why)
{
    ByteReader r(bytes);
    const std::uint16_t n1 = r.u16(), n2 = r.u16();
    std::vector<DoctrineCurve> inputs(n1), options(n2);
    // Five bytes is the smallest record, a header without segments.
    if (r.ok()) r.CheckCount(std::size_t{n1} + n2, 5, "doctrine curves");
    for (DoctrineCurve& c : inputs)
        if (!r.ok() || !c.Read(r)) break;
    for (DoctrineCurve& c : options)
        if (!r.ok() || !c.Read(r)) break;
    if (!r.ok()) {
        if (why) *why = r.Error();
        return false;
    }
    m_inputs = std::move(inputs);
    m_options = std::move(options);
    return true;
}

bool Doctrine::Load()
{
    if (m_fileName.empty()) return false;
    std::string path = Game().doctrineDir + m_fileName;
    for (char& c : path)
        if (c == '\\') c = '/';
    std::ifstream in(plat::ResolveCaseInsensitive(path), std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return LoadBytes(bytes);
}

int Doctrine::AverageInputs(const FuncList& inputs) const
{
    long long sum = 0;
    int n = 0;
    for (const FuncList::FuncId& e : inputs.Entries()) {
        if (e.id >= m_inputs.size() || m_inputs[e.id].disabled) continue;
        sum += m_inputs[e.id].Evaluate(static_cast<std::uint16_t>(e.value));
        ++n;
    }
    return n ? static_cast<int>(sum / n) : 0;
}

std::int32_t Doctrine::ChooseOption(const FuncList& inputs, const FuncList& options) const
{
    const int a = AverageInputs(inputs);
    std::int32_t best = -1;
    int bestValue = 0;
    bool found = false;
    for (const FuncList::FuncId& e : options.Entries()) {
        if (e.id >= m_options.size() || m_options[e.id].disabled) continue;
        const int v = m_options[e.id].Evaluate(static_cast<std::uint16_t>(a));
        // Without found, a first option scoring 0 would lose to the initial bestValue of 0 and the
        // answer would stay -1.
        if (!found || v > bestValue) {
            best = e.value;
            bestValue = v;
            found = true;
        }
    }
    return best;
}
