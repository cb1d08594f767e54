#pragma once
// The client's side of the server's long streams: the platform database, a session's start data and
// every cycle's update arrive in chunks that the client collects, asks for one by one and hands to
// their reader when complete. Damaged or impossible streams end the connection, never the program.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class MessageQueue;

namespace mplr {

/// Longest stream the client collects (a database, start data or update).
constexpr std::uint64_t kMaxReceiveStream = std::uint64_t{1} << 30;
/// Tests: a smaller limit (0 puts kMaxReceiveStream back).
void SetMaxReceiveStream(std::uint64_t bytes);

/// One chunk of message 1 (update), 3 (start data) or 44 (database) from the server: appended to its
/// kind's stream; the next chunk is asked for, or the complete stream goes to its reader.
void ReceiveChunk(MessageQueue& queue, int type, bool last, const std::string& chunk);

/// A complete update: number check (a repeat is dropped unacknowledged, a missed one ends the
/// connection), the world's read, the path-editing selection kept by position, the windows refreshed,
/// the victory check (players only) and the acknowledgement.
void ApplyCycleUpdate(MessageQueue& queue, const std::string& stream);
/// Complete start data: the world read into the current Session, the player's side taken, the chat
/// window opened, the start acknowledged.
void StartClientSimulation(MessageQueue& queue, const std::string& stream);
/// Message 53's block: a recording watched from its start.
void StartClientPlayback(MessageQueue& queue, const std::string& block);

/// The database read job: the annex version and format, then the sixteen lists in the stream's order,
/// then their post-processing. Stops between records when `cancel` is set. False with the reason in
/// `error` on a stream that does not read (or a cancelled read). While `holdFile` (a test's) exists,
/// the read waits after each list until it is cancelled or the file goes.
bool ReadReceivedAnnexes(const std::string& stream, const std::atomic<bool>& cancel, std::string& error,
                         const std::string& holdFile = {});

/// Runs `job` on a worker thread while the calling (main) thread keeps the windows, the user events
/// and the network going. A queued worker close or a program exit sets the cancel flag the job checks;
/// the thread is always joined, never killed. Returns the job's code, or 1 when no thread could start.
using WorkerJob = std::function<std::uint32_t(const std::atomic<bool>& cancel)>;
std::uint32_t RunWorkerThread(const WorkerJob& job, MessageQueue* queue);
/// A worker close waits among the queued user events (the queue is left as it is).
bool IsWorkerCloseQueued();
/// Whether a worker thread is reading the database now: messages that read the database or the world
/// wait meanwhile, in their order.
bool WorkerReading();
/// Whether message `type` runs while the worker reads (roster, lobby and chat).
bool RunsDuringWorkerRead(int type);

/// "<folder>/<name>.<k>.SAV", the name (at most 31 characters, "_" when empty) made safe for a file name:
/// it never picks the folder.
std::string StateFilePath(const std::string& folder, const std::string& name, std::uint32_t update);

}  // namespace mplr
