/*
 * Checks a log that copies the text messages of a channel into a file. Publishing tests create a
 * recorder, publish on its channel and call Settle(), so that the dispatch thread has passed the
 * messages before the recorder goes out of scope. The file is read after that, when the recorder
 * has finished with it.
 */
#include "zephlib/MessageLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <type_traits>

#include "zephlib/IPublisher.h"
#include "zephlib/ISubscriber.h"
#include "zephlib/Logger.h"

namespace fs = std::filesystem;

namespace {
// The public using-declaration lets a test call InitLogging() itself and so choose when logging
// starts.
class ChannelRecorder : public MessageLog {
public:
    ChannelRecorder(const char* file, const char* channel, std::uint32_t type) : MessageLog(file, channel, type) {}
    ~ChannelRecorder() override = default;
    using MessageLog::InitLogging;
};
static_assert(!std::is_copy_constructible_v<ChannelRecorder>);
static_assert(!std::is_copy_assignable_v<ChannelRecorder>);

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/// Publishes a marker on the channel and waits until the dispatch thread has passed it.
void Settle(IPublisher* p)
{
    struct Flag : ISubscriberClient {
        std::atomic<bool> seen{false};
        void ProcessMessage(std::uint32_t, IDataPtr) override { seen = true; }
    } flag;
    ISubscriber* s = p->CreateSubscriber();
    s->SetClient(&flag);
    s->Subscribe(0x7FFF0002);
    s->Release(false);
    // The subscription is already in place, so the marker cannot be missed. Its text is empty, so
    // a recorder that takes all types adds nothing to its file.
    p->Publish(0x7FFF0002, std::string());
    while (!flag.seen) std::this_thread::yield();
    // The subscriber points to the local flag, so it has to go before the function returns.
    delete s;
}

class MessageLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("orvanel_msglog_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        // The default log lands in the working folder: keep it out of other tests' way.
        m_oldDir = fs::current_path();
        fs::current_path(m_dir);
    }
    void TearDown() override
    {
        IPublisher::Shutdown();
        fs::current_path(m_oldDir);
        fs::remove_all(m_dir);
    }
    std::string Path(const std::string& leaf) const { return (m_dir / leaf).string(); }

private:
    fs::path m_dir, m_oldDir;
};
}  // namespace

TEST_F(MessageLogTest, WritesTextOfItsTypeUpToTheFirstZero)
{
    const std::string file = Path("channel.txt");
    {
        ChannelRecorder log(file.c_str(), "log channel", 5);
        IPublisher* p = IPublisher::Get("log channel");
        ASSERT_NE(p, nullptr);
        p->Publish(5, std::string("one\n"));
        p->Publish(6, std::string("other type\n"));
        // The explicit length of 10 keeps the zero and "hidden" in the message; without it the
        // string would already end after "two".
        p->Publish(5, std::string("two\0hidden", 10));
        p->Publish(5, "bytes", 5, kNotSequenced);  // no text: an empty statement
        p->Publish(5, std::string("\nthree"));
        Settle(p);
    }
    EXPECT_EQ(ReadAll(file), "one\r\ntwo\r\nthree");
}

TEST_F(MessageLogTest, HeldPublicationsComeBeforeLaterOnes)
{
    const std::string file = Path("late-start.txt");
    {
        // Without a file name the recorder holds what it receives until InitLogging() names one.
        ChannelRecorder log(nullptr, "held channel", kAllTypes);
        IPublisher* p = IPublisher::Get("held channel");
        p->Publish(1, std::string("a"));
        p->Publish(2, std::string("b"));
        Settle(p);
        EXPECT_FALSE(fs::exists(file));
        log.InitLogging(file.c_str());
        p->Publish(3, std::string("c"));
        Settle(p);
    }
    EXPECT_EQ(ReadAll(file), "abc");
}

TEST_F(MessageLogTest, LogThatNeverStartedLeavesTheDefaultLogOpen)
{
    *Logger::GetInstance("") << "before ";
    { ChannelRecorder idle(nullptr, "idle channel", 1); }
    *Logger::GetInstance("") << "after";
    Logger::Release("");
    // Had the idle recorder released the default log, the second statement would have started the
    // file afresh and left only "after".
    EXPECT_EQ(ReadAll("Orvanel.log"), "before after");
    fs::remove("Orvanel.log");
}
