// The SMTP client's throughput: many transactions of one message over one connection.
//
// Usage: smtp_bench [--write-message FILE BYTES] [--run SERVER COUNT FILE]
//                   [Google Benchmark options]
//   --write-message FILE BYTES  writes a message of about BYTES bytes (CR LF lines, some
//                               beginning with ".") to FILE
//   --run SERVER COUNT FILE     sends FILE COUNT times to SERVER (host:port) with SmtpClient, one
//                               connection, one recipient per transaction, no encryption; prints
//                               "COUNT SECONDS BYTES"
// Without options the dot-stuffing of a 20 KB message is measured, which needs no server.
// bench/smtp_vs_python.sh compares --run with Python's smtplib against Postfix's smtp-sink.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "platform/files.h"
#include "smtp/smtp_client.h"

namespace {

std::string MakeMessage(size_t bytes) {
  std::string message =
      "From: <bench@example.org>\r\nTo: <sink@example.org>\r\nSubject: bench\r\n"
      "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n";
  for (size_t line = 0; message.size() < bytes; ++line) {
    if (line % 25 == 0) message += ".";  // lines the client has to dot-stuff
    message += "Line " + std::to_string(line) + " of the benchmark message, some text to fill ";
    message += "seventy-odd characters.\r\n";
  }
  return message;
}

int Run(const std::string& server, int count, const std::string& file) {
  std::optional<std::string> message = tess::ReadWholeFile(file);
  if (!message) {
    std::cerr << "smtp_bench: cannot read " << file << "\n";
    return 1;
  }
  tess::SmtpClient spam;
  tess::SmtpSettings setup;
  setup.Server = server;
  setup.Sender = "bench@example.org";
  setup.Security = tess::ssNone;
  spam.Setup(setup);
  spam.MaxTry = 1;
  tess::TSpamRecipients recipients{{"sink@example.org", 0}};
  auto start = std::chrono::steady_clock::now();
  try {
    spam.Open();
    for (int i = 0; i < count; ++i) {
      spam.Send(recipients, *message);
      if (recipients[0].State != tess::spDelivered) throw tess::SmtpError("not delivered");
    }
    spam.Close();
  } catch (const std::exception& error) {
    std::cerr << "smtp_bench: " << error.what() << "\n";
    return 1;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d %.6f %zu\n", count, seconds, message->size() * static_cast<size_t>(count));
  return 0;
}

void BM_DotStuff20KB(benchmark::State& state) {
  std::string message = MakeMessage(20 * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(tess::DotStuffed(message));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_DotStuff20KB);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--write-message") == 0 && i + 2 < argc) {
      bool ok = tess::WriteFileAtomically(argv[i + 1],
                                          MakeMessage(std::strtoul(argv[i + 2], nullptr, 10)));
      return ok ? 0 : 1;
    }
    if (std::strcmp(argv[i], "--run") == 0 && i + 3 < argc) {
      return Run(argv[i + 1], std::atoi(argv[i + 2]), argv[i + 3]);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
