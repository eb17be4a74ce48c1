#include "console/windows/stream_reader.h"

#include <array>
#include <mutex>
#include <utility>

namespace console::windows {

namespace {

constexpr DWORD kReadSize = 4096;
// How long the end of the program waits for a cancelled read to return.
constexpr DWORD kCancelWaitMilliseconds = 100;

}  // namespace

// One chunk at a time: the thread reads the next only once the last was taken, so
// that nothing is read far ahead of the keys the program types.
struct StreamReader::Shared {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE ready = nullptr;  // manual reset: set while a chunk waits
  HANDLE taken = nullptr;  // auto reset: the chunk was taken, or the reader should stop
  std::mutex mutex;
  Chunk chunk{{}, false};
  bool stopping = false;

  ~Shared() {
    CloseHandle(ready);
    CloseHandle(taken);
  }
};

namespace {

DWORD WINAPI readStream(void* parameter) {
  // The thread's own reference: what it shares outlives a reader that gave up on it.
  const std::unique_ptr<std::shared_ptr<StreamReader::Shared>> owned(
      static_cast<std::shared_ptr<StreamReader::Shared>*>(parameter));
  StreamReader::Shared& shared = **owned;
  for (;;) {
    std::array<char, kReadSize> bytes{};
    DWORD count = 0;
    const bool ended =
        ReadFile(shared.input, bytes.data(), kReadSize, &count, nullptr) == 0 || count == 0;
    {
      const std::lock_guard lock(shared.mutex);
      shared.chunk.bytes.append(bytes.data(), count);
      shared.chunk.ended = ended;
    }
    SetEvent(shared.ready);
    if (ended) {
      return 0;
    }
    WaitForSingleObject(shared.taken, INFINITE);
    const std::lock_guard lock(shared.mutex);
    if (shared.stopping) {
      return 0;
    }
  }
}

}  // namespace

StreamReader::StreamReader(HANDLE input) : shared_(std::make_shared<Shared>()) {
  shared_->input = input;
  shared_->ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  shared_->taken = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  auto* parameter = new std::shared_ptr<Shared>(shared_);
  thread_ = CreateThread(nullptr, 0, readStream, parameter, 0, nullptr);
  if (thread_ == nullptr) {
    delete parameter;
    // Nothing can be read: the input is at its end.
    shared_->chunk.ended = true;
    SetEvent(shared_->ready);
  }
}

StreamReader::~StreamReader() {
  if (thread_ == nullptr) {
    return;
  }
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  SetEvent(shared_->taken);
  CancelSynchronousIo(thread_);
  WaitForSingleObject(thread_, kCancelWaitMilliseconds);
  CloseHandle(thread_);
}

HANDLE StreamReader::readyEvent() const {
  return shared_->ready;
}

StreamReader::Chunk StreamReader::take() {
  Chunk chunk{{}, false};
  {
    const std::lock_guard lock(shared_->mutex);
    chunk = std::exchange(shared_->chunk, Chunk{{}, false});
    ResetEvent(shared_->ready);
  }
  if (!chunk.ended) {
    SetEvent(shared_->taken);
  }
  return chunk;
}

}  // namespace console::windows
