#include "run/summary.h"

#include <string>
#include <vector>

#include "run/messages/failure_messages.h"

namespace henkan {

using platform::Language;

namespace {

// How many pages were put in place in each output folder of the plan.
std::vector<std::size_t> written_by_folder(const RunPlan& plan, const RunProgress& progress) {
  std::vector<std::size_t> written(plan.output_folders.size());
  for (std::size_t f = 0; f < plan.output_folders.size(); ++f) {
    for (std::size_t page : plan.output_folders[f].pages) {
      written[f] += progress.inputs[page].written ? 1 : 0;
    }
  }
  return written;
}

// Of a folder at the top of a tree: how many folders lie below it, and
// how many pages were put in place in it and in them.
struct TreeCount {
  std::size_t folders = 0;
  std::size_t written = 0;
};

TreeCount count_tree(const RunPlan& plan, std::size_t top, const std::vector<std::size_t>& written) {
  TreeCount count{0, written[top]};
  std::vector<std::size_t> below = plan.output_folders[top].children;
  while (!below.empty()) {
    const std::size_t f = below.back();
    below.pop_back();
    ++count.folders;
    count.written += written[f];
    below.insert(below.end(), plan.output_folders[f].children.begin(), plan.output_folders[f].children.end());
  }
  return count;
}

// What Enter opens once the run is done, and what the last line says it
// opens: the index of the folder that received the most pages (a tree's
// top, counting the pages of every folder below it); without
// one, the page itself where the run wrote one page of a web page's
// extension; otherwise the folder that received the most pages. Ties go
// to the first folder. Only a web page is ever opened as a file: the
// system opens a file by its extension, and an index or page named .cmd
// or .bat would run as a command made of a text's words.
struct ToOpen {
  std::string path;
  Text says = Text::press_a_key;
};

bool is_web_page_name(std::string_view name) {
  std::string_view extension = name.substr(std::min(name.size(), name.rfind('.') + 1));
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  std::string folded;
  for (char c : extension) {
    folded += lower(c);
  }
  return name.find('.') != std::string_view::npos && (folded == "htm" || folded == "html");
}

ToOpen what_enter_opens(const RunPlan& plan, const RunProgress& progress, const std::vector<std::size_t>& written) {
  std::vector<std::size_t> in_tree(written.size());
  for (std::size_t f = 0; f < written.size(); ++f) {
    in_tree[f] = plan.output_folders[f].parent ? 0 : count_tree(plan, f, written).written;
  }
  std::optional<std::size_t> most;
  for (std::size_t f = 0; f < written.size(); ++f) {
    if (written[f] > 0 && (!most || written[f] > written[*most])) {
      most = f;
    }
  }
  if (!most) {
    return {};
  }
  std::optional<std::size_t> index_folder;
  for (std::size_t f : progress.indexes_written) {
    if (!is_web_page_name(plan.index_name)) {
      break;
    }
    if (!index_folder || in_tree[f] > in_tree[*index_folder]) {
      index_folder = f;
    }
  }
  if (index_folder) {
    return {plan.outputs[*plan.output_folders[*index_folder].index].path, Text::enter_opens_index};
  }
  if (progress.outputs_written == 1) {
    for (std::size_t page : plan.output_folders[*most].pages) {
      if (progress.inputs[page].written && is_web_page_name(plan.inputs[page].output_name)) {
        return {plan.inputs[page].output_path, Text::enter_opens_page};
      }
    }
  }
  return {plan.output_folders[*most].path, Text::enter_opens_output_folder};
}

}  // namespace

// A window that closes as the program ends would take the messages with
// it: say what came of the run, and wait until the user has read it. Enter
// opens the result.
void show_summary(const RunPlan* plan, const RunProgress* progress, Reporter& reporter) {
  Terminal& terminal = reporter.terminal();
  Language language = reporter.language();
  terminal.output_line("");
  std::size_t written = progress ? progress->outputs_written : 0;
  if (plan && plan->settings_chosen) {
    terminal.output_line(say(language, Text::summary_settings, {shown(plan->settings_path)}));
  }
  if (plan && plan->common_folder && !plan->common_folder->empty()) {
    terminal.output_line(say(language, Text::summary_folder_of_inputs, {shown(*plan->common_folder)}));
  }
  ToOpen to_open;
  if (plan && progress) {
    std::vector<std::size_t> written_into = written_by_folder(*plan, *progress);
    for (std::size_t f = 0; f < plan->output_folders.size(); ++f) {
      const PlannedFolder& folder = plan->output_folders[f];
      // The inputs' own folder, with an empty output folder value, is
      // named in full.
      std::string shown_folder = shown(folder.path);
      if (folder.path != plan->common_folder) {
        shown_folder = reporter.with_paths_shortened(shown_folder);
      }
      // A tree says one line, from its top.
      if (folder.children.empty() && !folder.parent) {
        terminal.output_line(say(language, Text::summary_folder, {shown_folder, number(written_into[f])}));
      } else if (!folder.parent) {
        TreeCount tree = count_tree(*plan, f, written_into);
        terminal.output_line(
            say(language, Text::summary_tree, {shown_folder, number(tree.folders), number(tree.written)}));
      }
      for (const std::string& page : folder.gone) {
        terminal.output_line(
            say(language, Text::summary_page_of_gone_note, {reporter.with_paths_shortened(shown(folder.path + page))}));
      }
    }
    to_open = what_enter_opens(*plan, *progress, written_into);
    if (!progress->indexes_written.empty() && !is_web_page_name(plan->index_name)) {
      terminal.output_line(say(language, Text::summary_index_not_a_web_page, {shown(plan->index_name)}));
    }
  }
  std::size_t given = plan ? plan->input_files : 0;
  const bool with_companions = plan && plan->inputs.size() > 0 && !plan->inputs.back().named;
  if (written > 0 && (with_companions || progress->outputs_unchanged > 0)) {
    std::size_t named = 0;
    for (std::size_t i = 0; i < plan->inputs.size(); ++i) {
      named += plan->inputs[i].named && progress->inputs[i].written ? 1 : 0;
    }
    terminal.output_line(say(language, Text::summary_converted_with_companions,
                             {number(written), number(named), number(progress->outputs_unchanged)}));
  } else if (written == 0) {
    terminal.output_line(say(language, Text::summary_nothing_converted));
  } else if (written == given) {
    terminal.output_line(say(language, Text::summary_all_converted, {number(written)}));
  } else {
    terminal.output_line(say(language, Text::summary_some_converted, {number(written), number(given)}));
  }
  if (reporter.failed()) {
    terminal.output_line(say(language, Text::summary_problems, {number(reporter.problems())}));
  }
  terminal.output_line(say(language, to_open.says));
  if (terminal.wait_for_key() == platform::Key::enter && !to_open.path.empty()) {
    terminal.open(to_open.path);
  }
}

}  // namespace henkan
