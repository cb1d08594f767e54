#include "MISSION/FuncList.h"

#include <algorithm>

std::int32_t FuncList::Evaluate(const std::map<int, std::int32_t>&, const std::vector<std::int32_t>& allowed) const
{
    return std::find(allowed.begin(), allowed.end(), m_answer) != allowed.end() ? m_answer : 0;
}
