#pragma once
// A test event with a type code, a unit and a handler of the test's choosing; it logs its handling.
#include <functional>
#include <string>
#include <vector>

#include "Event/GameEvent.h"

class ProbeEvent : public GameEvent {
public:
    ProbeEvent(std::string name, std::uint32_t t, std::uint16_t unit = 0, std::uint8_t type = 67,
               std::vector<std::string>* log = nullptr)
        : m_name(std::move(name)), m_unit(unit), m_type(type), m_log(log)
    {
        time = t;
    }
    /// Handler: answers what `handle` answers (false when none); logs the name.
    std::function<bool(ProbeEvent&)> handle;

    bool HandleEvent() override
    {
        if (m_log) m_log->push_back(m_name);
        return handle ? handle(*this) : false;
    }
    std::uint16_t GetUnitId() const override { return m_unit; }
    std::uint8_t GetType() const override { return m_type; }
    void Read(ByteReader& r, const FormatVersion&) override { time = r.u32(); }
    void Write(ByteWriter& w) const override
    {
        w.u8(m_type);
        w.u32(time);
    }
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
    std::uint16_t m_unit;
    std::uint8_t m_type;
    std::vector<std::string>* m_log;
};

/// Names of the queued probes (other events by their type code), head first.
inline std::vector<std::string> QueueNames(const GameEvent* e)
{
    std::vector<std::string> out;
    for (; e; e = e->Next()) {
        if (auto* p = dynamic_cast<const ProbeEvent*>(e)) out.push_back(p->Name());
        else out.push_back("#" + std::to_string(e->GetType()) + "@" + std::to_string(e->GetTime()));
    }
    return out;
}
