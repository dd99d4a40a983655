// The header and footer stages: both copy a template into every output
// file, its markers filled in for that input, the header into a new
// temporary file, the footer at its end, after which the output is whole
// and takes its name.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "base/sjis.h"
#include "convert/page_text.h"
#include "run/plan/made_from.h"
#include "run/stages/output_file.h"
#include "run/stages/stages.h"

namespace henkan {

namespace {

// A template that cannot be read ends the stage: every input left gets
// nothing more, and the run reports the template once, with the outputs
// that it kept from being written.
void fail_remaining(const RunPlan& plan, RunProgress& progress, std::size_t from, Failure& failure) {
  for (std::size_t i = from; i < plan.inputs.size(); ++i) {
    InputProgress& input = progress.inputs[i];
    if (input.settled()) {
      continue;
    }
    if (failure.not_written.empty()) {
      failure.not_written = plan.inputs[i].output_path;
    } else {
      ++failure.more_not_written;
    }
    input.failed = true;
    input.output.reset();
  }
}

std::optional<Failure> append_template(const RunPlan& plan, SourceKind kind, const std::string& template_path,
                                       SavedEncoding saved, std::string_view tail, const PlannedInput& input,
                                       InputProgress& input_progress, StageBuffers& buffers, std::string& scratch) {
  SourceText source(kind, plan.encoding);
  auto copy = [&](TextReader& reader, TextWriter& writer) {
    return copy_filling_markers(reader, writer, input_progress.markers, plan.encoding, scratch);
  };
  SavedAs saved_as{saved};
  return append_to_output(source, template_path, saved_as, *input_progress.output, input.output_path, copy,
                          tail, buffers);
}

// The start of the text its title is looked for in, in text mode: at most
// title_search_size bytes, read by `found`'s verdict, whatever lines they
// cut (a text of one long line is not read whole for its title). Whether
// the text goes on after it, or nothing where the verdict did not stay.
std::optional<bool> read_start(SourceText& source, SourceText::Found found, StageBuffers& buffers,
                               std::string& start, std::string& as_read) {
  source.start_reading(found.saved, &buffers.read, found.provisional);
  // Twice the size before text mode: CR LF becoming LF at most halves it.
  const std::size_t size = 2 * title_search_size;
  if (buffers.start.size() < size) {
    buffers.start.grow(size);
  }
  std::size_t got = 0;
  while (got < size) {
    Result<std::size_t> read = source.text().read(buffers.start.data() + got, size - got);
    if (!read.ok() && read.error().kind == ErrorKind::encoding_changed) {
      return std::nullopt;
    }
    // A text that cannot be read is the body's to report; its start so
    // far is all there is to look in.
    if (!read.ok() || *read == 0) {
      break;
    }
    got += *read;
  }
  bool goes_on = got == size;
  start.assign(buffers.start.data(), got);
  if (goes_on && start.ends_with('\r')) {
    start.pop_back();  // the first half of a line end, maybe
  }
  if (std::size_t end = start.find('\x1A'); end != std::string::npos) {
    start.resize(end);  // text mode ends the text there
    goes_on = false;
  }
  as_read = start;
  start.resize(translate_crlf(start.data(), start.size()));
  if (start.size() > title_search_size) {
    start.resize(title_search_size);
    goes_on = true;
  }
  return goes_on;
}

// Reads input `i`'s title from its text's start, by the verdict the body
// will be read by.
std::optional<Failure> read_title(const RunPlan& plan, const PlannedInput& input, InputProgress& input_progress,
                                  StageBuffers& buffers, std::optional<SavedEncoding> verdict) {
  for (bool whole_text = verdict.has_value();; whole_text = true) {
    SourceText source(SourceKind::input, plan.encoding);
    if (Status opened = source.open(input.path, &input.stamp); !opened.ok()) {
      return source.failure(input.path, opened.error());
    }
    SourceText::Found found{verdict.value_or(SavedEncoding::shift_jis), false};
    if (!verdict) {
      Result<SourceText::Found> finding = source.find_saved_encoding(buffers.read, !whole_text);
      if (!finding.ok()) {
        return source.failure(input.path, finding.error());
      }
      found = *finding;
    }
    std::string start;
    std::string as_read;  // before text mode: the bytes the body reads
    std::optional<bool> cut = read_start(source, found, buffers, start, as_read);
    if (!cut) {
      continue;  // the start showed one encoding and the rest is not valid in it
    }
    input_progress.verdict = found;
    input_progress.title = title_of(start, plan.encoding, *cut);
    input_progress.title_read = true;
    input_progress.title_line.reset();
    if (plan.title_line_left_out && !input_progress.title.empty()) {
      // Found again in the bytes as read, where the body leaves it out.
      TitleLine line = title_line_of(as_read, plan.encoding, *cut);
      if (line.whole_line && line.title == input_progress.title) {
        input_progress.title_line = TextRange{line.line_start, line.line_end};
      }
    }
    return std::nullopt;
  }
}

std::optional<Failure> create_output(const PlannedInput& input, InputProgress& progress) {
  Result<platform::PendingFile> output = platform::PendingFile::create(input.output_path);
  if (!output.ok()) {
    return Failure{FailedStep::write_output, input.output_path, output.error()};
  }
  progress.output = std::move(*output);
  return std::nullopt;
}

// The earlier output at `path`, if any: a name the file system folds into
// one this run has put in place already. Only while that output's own
// name still reaches the file: once another program has replaced it, the
// file system may give its identity to a new file.
const std::string* earlier_output_at(const RunProgress& progress, const std::string& path) {
  Result<platform::FileId> existing = platform::identity_of(path);
  if (!existing.ok()) {
    return nullptr;
  }
  auto found = progress.outputs_in_place.find(*existing);
  if (found == progress.outputs_in_place.end()) {
    return nullptr;
  }
  Result<platform::FileId> earlier_now = platform::identity_of(found->second.output_path);
  return earlier_now.ok() && *earlier_now == *existing ? &found->second.input_path : nullptr;
}

}  // namespace

void read_title_for_index(const RunPlan& plan, std::size_t i, RunProgress& progress, StageBuffers& buffers) {
  // A text that can no longer be read by the stamp the plan took is listed
  // by its name, as a text without a title is; the page in place is the
  // one its record names, and the next run makes it again.
  if (read_title(plan, plan.inputs[i], progress.inputs[i], buffers, std::nullopt)) {
    progress.inputs[i].title.clear();
  }
  progress.inputs[i].title_read = true;
}

std::optional<Failure> begin_page(const RunPlan& plan, std::size_t i, RunProgress& progress, MarkerValues& values,
                                  StageBuffers& buffers, std::optional<SavedEncoding> verdict) {
  const PlannedInput& input = plan.inputs[i];
  InputProgress& input_progress = progress.inputs[i];
  if (plan.markers.title) {
    if (std::optional<Failure> failure = read_title(plan, input, input_progress, buffers, verdict)) {
      return failure;
    }
  }
  input_progress.markers = values.for_page(i, input_progress.title);
  if (std::optional<Failure> failure = create_output(input, input_progress)) {
    return failure;
  }
  std::string scratch;  // a block of the template with its markers filled in
  return append_template(plan, SourceKind::header_template, plan.header_path, plan.header_saved, "\n", input,
                         input_progress, buffers, scratch);
}

namespace {

// Whether two open files hold the same bytes, read from where they stand
// to their ends; false where either cannot be read.
bool same_bytes(platform::File& a, platform::File& b) {
  constexpr std::size_t piece = 64 * 1024;
  std::vector<char> bytes_a(piece);
  std::vector<char> bytes_b(piece);
  for (;;) {
    Result<std::size_t> got_a = a.read(bytes_a.data(), piece);
    if (!got_a.ok()) {
      return false;
    }
    // Reads may return less than asked: b is read to the same length.
    std::size_t got_b = 0;
    while (got_b < *got_a) {
      Result<std::size_t> got = b.read(bytes_b.data() + got_b, *got_a - got_b);
      if (!got.ok() || *got == 0) {
        return false;
      }
      got_b += *got;
    }
    if (std::memcmp(bytes_a.data(), bytes_b.data(), *got_a) != 0) {
      return false;
    }
    if (*got_a == 0) {
      char extra;
      Result<std::size_t> more = b.read(&extra, 1);
      return more.ok() && *more == 0;
    }
  }
}

// Whether the finished temporary file holds the bytes of the regular file
// already at `path`: then that file stays as it is, its time too, so that
// backup and copy tools and web caches see only what changed.
bool equals_file_in_place(platform::PendingFile& output, const std::string& path) {
  Result<platform::File> in_place = platform::File::open(path, platform::File::Mode::read);
  if (!in_place.ok()) {
    return false;
  }
  Result<std::uint64_t> size_in_place = in_place->size();
  Result<platform::File> made = output.open_to_read();
  if (!made.ok() || !size_in_place.ok()) {
    return false;
  }
  Result<std::uint64_t> size_made = made->size();
  return size_made.ok() && *size_made == *size_in_place && same_bytes(*made, *in_place);
}

}  // namespace

std::optional<Failure> put_output_in_place(RunProgress& progress, platform::PendingFile& output,
                                           const std::string& path, const std::string& owner, bool* unchanged,
                                           bool compare, std::optional<platform::FileStamp>* in_place) {
  if (const std::string* earlier = earlier_output_at(progress, path)) {
    return Failure{FailedStep::same_output, owner, {}, path, 0, *earlier};
  }
  const bool in_new_folder = progress.folders_made.contains(path.substr(0, sjis::directory_length(path)));
  const bool kept = compare && !in_new_folder && equals_file_in_place(output, path);
  if (unchanged) {
    *unchanged = kept;
  }
  // A kept file's temporary twin goes with the pending file.
  if (!kept) {
    if (Status placed = output.put_in_place(); !placed.ok()) {
      return Failure{FailedStep::write_output, path, placed.error()};
    }
  }
  // Its stamp once, for its identity here and for what its record says;
  // its identity alone where a stamp cannot be had.
  Result<platform::FileStamp> stamp = platform::stamp_of(path);
  Result<platform::FileId> id = stamp.ok() ? Result<platform::FileId>(stamp->id) : platform::identity_of(path);
  if (id.ok()) {
    progress.outputs_in_place.insert_or_assign(*id, PlacedOutput{owner, path});
  }
  if (in_place && stamp.ok()) {
    *in_place = *stamp;
  }
  return std::nullopt;
}

void run_header_stage(const RunPlan& plan, RunProgress& progress, MarkerValues& values, Failures& failures) {
  StageBuffers buffers;
  for (std::size_t i = 0; i < plan.inputs.size(); ++i) {
    InputProgress& input_progress = progress.inputs[i];
    progress.begin_step();
    if (input_progress.settled()) {
      continue;
    }
    std::optional<Failure> failure = begin_page(plan, i, progress, values, buffers, std::nullopt);
    if (!failure) {
      continue;
    }
    if (failure->step == FailedStep::read_header_template) {
      fail_remaining(plan, progress, i, *failure);
      failures.push_back(std::move(*failure));
      return;
    }
    give_up(plan.inputs[i], input_progress, *failure);
    failures.push_back(std::move(*failure));
  }
}

void wait_for_held_outputs(RunProgress& progress, HeldOutputs held,
                           const std::function<std::optional<Failure>(std::size_t)>& put,
                           const std::function<void(std::size_t, Failure)>& fail) {
  using Clock = std::chrono::steady_clock;
  if (held.empty()) {
    return;
  }
  if (!progress.held_until) {
    progress.held_until = Clock::now() + std::chrono::milliseconds(1270);  // 10 ms, doubled six times
  }
  for (auto wait = std::chrono::milliseconds(10); !held.empty(); wait *= 2) {
    Clock::time_point now = Clock::now();
    if (now >= *progress.held_until) {
      break;
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(wait, *progress.held_until - now));
    HeldOutputs still_held;
    for (auto& [k, last] : held) {
      std::optional<Failure> failure = put(k);
      if (is_held(failure)) {
        still_held.emplace_back(k, std::move(*failure));
      } else if (failure) {
        fail(k, std::move(*failure));
      }
    }
    held = std::move(still_held);
  }
  for (auto& [k, failure] : held) {
    fail(k, std::move(failure));
  }
}

void run_footer_stage(const RunPlan& plan, RunProgress& progress, MarkerValues&, Failures& failures) {
  StageBuffers buffers;
  std::string scratch;
  // Each page's stamp as it was put in place, until its record's line is made.
  std::vector<std::optional<platform::FileStamp>> stamps(plan.inputs.size());
  auto put = [&](std::size_t i) {
    return put_output_in_place(progress, *progress.inputs[i].output, plan.inputs[i].output_path, plan.inputs[i].path,
                               &progress.inputs[i].unchanged, true, &stamps[i]);
  };
  auto placed = [&](std::size_t i) {
    InputProgress& input_progress = progress.inputs[i];
    input_progress.output.reset();
    input_progress.written = true;
    // Only a folder with a record keeps what its pages were made from.
    if (plan.output_folders[plan.inputs[i].output_folder_index].record && stamps[i]) {
      input_progress.made = MadeFrom{plan.inputs[i].output_name, page_made_from(plan, i), *stamps[i],
                                     newest_source_time(plan, std::span(&i, 1))};
    }
    stamps[i].reset();
    input_progress.markers.clear();
    ++progress.outputs_written;
    progress.outputs_unchanged += input_progress.unchanged ? 1 : 0;
  };
  HeldOutputs held;
  for (std::size_t i = 0; i < plan.inputs.size(); ++i) {
    const PlannedInput& input = plan.inputs[i];
    InputProgress& input_progress = progress.inputs[i];
    progress.begin_step();
    if (input_progress.settled()) {
      continue;
    }
    std::optional<Failure> failure = append_template(plan, SourceKind::footer_template, plan.footer_path,
                                                     plan.footer_saved, "", input, input_progress, buffers, scratch);
    if (!failure) {
      failure = put(i);
    }
    if (!failure) {
      placed(i);
      continue;
    }
    if (is_held(failure)) {
      held.emplace_back(i, std::move(*failure));  // tried again with the others once every page is whole
      continue;
    }
    if (failure->step == FailedStep::read_footer_template) {
      fail_remaining(plan, progress, i, *failure);
      failures.push_back(std::move(*failure));
      break;  // the pages held before it are whole all the same
    }
    give_up(input, input_progress, *failure);
    failures.push_back(std::move(*failure));
  }
  wait_for_held_outputs(
      progress, held,
      [&](std::size_t i) {
        std::optional<Failure> failure = put(i);
        if (!failure) {
          placed(i);
        }
        return failure;
      },
      [&](std::size_t i, Failure failure) {
        give_up(plan.inputs[i], progress.inputs[i], failure);
        failures.push_back(std::move(failure));
      });
}

}  // namespace henkan
