#include "zephlib/IPublisher.h"

#include <map>
#include <string>
#include <vector>

#include "Publisher.h"

MPCriticalSection IPublisher::s_criticalSection;

namespace {
// Never destroyed: dispatch threads may still look channels up while the process ends.
std::map<std::string, IPublisher*>& Table()
{
    static auto* table = new std::map<std::string, IPublisher*>;
    return *table;
}
}  // namespace

IPublisher* IPublisher::Create(const std::string& name)
{
    ThreadSafe guard(s_criticalSection);
    if (IPublisher* existing = Get(name)) return existing;
    auto* created = new Publisher();
    Table().emplace(name, created);
    return created;
}

IPublisher* IPublisher::Get(const std::string& name)
{
    ThreadSafe guard(s_criticalSection);
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : it->second;
}

void IPublisher::Shutdown()
{
    // Channels are taken out under the lock but deleted outside it: a dispatch thread busy in a target
    // that looks a channel up must be able to finish before its publisher waits for it. A channel made
    // meanwhile is ended on the next round.
    for (;;) {
        std::vector<IPublisher*> doomed;
        {
            ThreadSafe guard(s_criticalSection);
            for (auto& [name, publisher] : Table()) doomed.push_back(publisher);
            Table().clear();
        }
        if (doomed.empty()) return;
        for (IPublisher* p : doomed) delete p;
    }
}
