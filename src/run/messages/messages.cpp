/*
 * Holds the program's messages in English and Japanese and fills in their placeholders. The table
 * has one row for a message, at the position equal to the number of its Text; in_order proves this
 * during compilation, so catalog_text can index the table without a search. say fetches the
 * pattern for the language and copies it piece by piece, putting the caller's arguments where {1}
 * to {9} stand. The table is constant and no other state is kept, so the functions can be called
 * in any order.
 */
#include "run/messages/messages.h"

#include <array>

#include "base/check.h"

namespace henkan {

namespace {

// One message in both languages. The two patterns share the caller's argument list, so {1} has to
// mean the same thing in both, though each may place the arguments in its own order:
// summary_some_converted has {1} before {2} in English and {2} before {1} in Japanese. Some rows
// are whole sentences, others are parts to be joined, such as and_output_not_written, which begins
// with a semicolon or a Japanese full stop because it goes after a finished message.
struct Entry {
  // The message the row belongs to. in_order alone reads it; the lookup goes by position, so this
  // member guards the order of the table and is no search key.
  Text text;
  // A placeholder is an opening brace, one digit from 1 to 9 and a closing brace. Double braces
  // such as {{リンク}} are no escape: say copies them as they stand, and the user sees both.
  std::string_view english;
  // A pattern may leave out an argument the other one uses: setting_near_miss has {3} here and not
  // in English. The caller passes the full list for either language.
  std::string_view japanese;
};

// In the order of Text, one line a message.
constexpr Entry catalog[] = {
    {Text::cannot_read_settings, "cannot read the settings file {1}: {2}", "設定ファイル {1} を読み込めません: {2}"},
    {Text::cannot_read_header, "cannot read the header file {1}: {2}", "ヘッダーのファイル {1} を読み込めません: {2}"},
    {Text::cannot_read_footer, "cannot read the footer file {1}: {2}", "フッターのファイル {1} を読み込めません: {2}"},
    {Text::cannot_read_rules, "cannot read the rules file {1}: {2}", "ルールのファイル {1} を読み込めません: {2}"},
    {Text::cannot_read_index, "cannot read the index template {1}: {2}", "目次のファイル {1} を読み込めません: {2}"},
    {Text::cannot_read_input, "cannot read the input {1}: {2}", "入力ファイル {1} を読み込めません: {2}"},
    {Text::cannot_create_output_folder, "cannot create the output folder {1}: {2}",
     "出力フォルダー {1} を作れません: {2}"},
    {Text::output_not_written_because, "could not write the output file {1}: {2} (the earlier output is as it was)",
     "出力ファイル {1} を書き込めませんでした: {2}（前の出力はそのままです）"},
    {Text::output_held_by_another_program,
     "could not write the output file {1}: another program has it open (the earlier output is as it was)",
     "出力ファイル {1} はほかのプログラムが開いているため書き込めませんでした（前の出力はそのままです）"},
    {Text::and_output_not_written, "; the output file {1} was neither created nor changed",
     "。出力ファイル {1} は作成・更新していません"},
    {Text::and_outputs_not_written,
     "; the output file {1} and {2} more due after it were neither created nor changed",
     "。出力ファイル {1} と、このあと書く予定だった {2} 個の出力ファイルは作成・更新していません"},
    {Text::reason_not_found, "no such file or folder", "ファイルまたはフォルダーが見つかりません"},
    {Text::reason_access_denied, "permission denied", "アクセスが拒否されました"},
    {Text::reason_in_use, "it is used by another program", "ほかのプログラムが使用中です"},
    {Text::reason_locked, "another program has locked part of it", "ほかのプログラムがロックしています"},
    {Text::reason_read_only, "it is read-only", "読み取り専用です"},
    {Text::reason_name_too_long, "the path is too long", "パスが長すぎます"},
    {Text::reason_network_name_not_found, "the network name was not found", "ネットワーク名が見つかりません"},
    {Text::reason_is_directory, "it is a folder", "フォルダーです"},
    {Text::reason_already_exists, "it already exists", "すでに存在します"},
    {Text::reason_no_space, "not enough free space on the disk", "ディスクの空き領域が足りません"},
    {Text::reason_too_big, "it would be larger than the system allows", "システムが許す大きさを超えます"},
    {Text::reason_bad_name, "the name cannot be converted to or from Shift-JIS",
     "名前を Shift-JIS と相互に変換できません"},
    {Text::reason_invalid_name, "the name holds a character file names may not hold",
     "ファイル名に使えない文字があります"},
    {Text::reason_not_a_file, "it is not a regular file (a device or the like)",
     "通常のファイルではありません（デバイスなど）"},
    {Text::reason_device_name, "Windows keeps the name for a device (CON, NUL and the like); rename the file",
     "Windows が装置に使う名前です（CON、NUL など）。ファイルの名前を変えてください"},
    {Text::reason_link_loop, "its symbolic links lead round in a circle", "リンクが循環しています"},
    {Text::reason_out_of_memory, "not enough memory", "メモリが足りません"},
    {Text::reason_system_error, "system error {1}: {2}", "システムエラー {1}: {2}"},
    {Text::reason_system_error_without_text, "system error {1}", "システムエラー {1}"},
    {Text::the_settings_file, "the settings file", "設定ファイル"},
    {Text::the_header_template, "the header file", "ヘッダーのファイル"},
    {Text::the_footer_template, "the footer file", "フッターのファイル"},
    {Text::the_rules_file, "the rules file", "ルールのファイル"},
    {Text::the_index_template, "the index template", "目次のファイル"},
    {Text::the_input, "the input", "入力ファイル"},
    {Text::character_without_shift_jis_form,
     "{1} {2}, line {3}: {4} ({5}) has no Shift-JIS form; set {6} to UTF-8 in the settings file to write every "
     "character as it is",
     "{1} {2} の {3} 行目の {4}（{5}）は Shift-JIS にない文字です。設定ファイルの {6} を UTF-8 "
     "にすると、すべての文字をそのまま書き出せます"},
    {Text::character_without_shift_jis_form_in_settings,
     "{1} {2}, line {3}: {4} ({5}) has no Shift-JIS form, in which the settings are read",
     "{1} {2} の {3} 行目の {4}（{5}）は Shift-JIS にない文字です。設定は Shift-JIS で読み込まれます"},
    {Text::bytes_not_text, "{1} {2}, line {3}: the bytes {4} are no {5} character",
     "{1} {2} の {3} 行目のバイト {4} は {5} の文字ではありません"},
    {Text::supplementary_kanji,
     "{1} {2}, line {3}: the supplementary kanji (JIS X 0212) {4} cannot be read: no Windows code page has it",
     "{1} {2} の {3} 行目の補助漢字 {4} は読み込めません（Windows の文字コードにない文字です）"},
    {Text::not_a_text_file, "skipped {1}: not a text file (it holds a zero byte)",
     "{1} はスキップしました: テキストファイルではありません（値が 0 のバイトがあります）"},
    {Text::same_output, "skipped {1}: its output file name ({2}) would be that of {3}; rename one of them",
     "{1} はスキップしました: {3} と出力ファイル名（{2}）が同じになります。どちらかの名前を変えてください"},
    {Text::same_output_given_twice, "skipped {1}: it was given twice", "{1} はスキップしました: 2 回指定されています"},
    {Text::skip_name_not_convertible, "skipped {1}: the {2} ({3}) in its name has no Shift-JIS form; rename it",
     "{1} はスキップしました: 名前の {2}（{3}）は Shift-JIS にない文字です。名前を変えてください"},
    {Text::skip_name_not_utf8, "skipped {1}: the byte {2} in its name is no UTF-8 character; rename it",
     "{1} はスキップしました: 名前のバイト {2} は UTF-8 の文字ではありません。名前を変えてください"},
    {Text::skip_name_with_backslash, "skipped {1}: its name holds a \\, which Windows takes for a separator; rename it",
     "{1} はスキップしました: 名前に Windows がフォルダーの区切りとする \\ があります。名前を変えてください"},
    {Text::folder_without_text_files, "the folder {1} holds no .txt files",
     "フォルダー {1} に .txt のファイルがありません"},
    {Text::no_files_to_convert, "no files to convert", "変換するファイルがありません"},
    {Text::no_files_match, "no files match {1}", "{1} に一致するファイルがありません"},
    {Text::program_name_not_convertible,
     "the place of henkan, {1}, holds a character Shift-JIS cannot represent; move the henkan folder elsewhere "
     "(C:\\henkan, say)",
     "henkan のある場所 {1} に Shift-JIS で表せない文字があります。henkan のフォルダーを別の場所（例: C:\\henkan）"
     "に移してください"},
    {Text::names_not_convertible_here, "this system cannot convert file names to Shift-JIS: its iconv has no {1} converter",
     "このシステムではファイル名を Shift-JIS に変換できません: iconv に {1} の変換がありません"},
    {Text::not_enough_memory_for, "not enough memory for {1}", "{1} を変換するためのメモリが足りません"},
    {Text::not_enough_memory_for_line, "not enough memory for {1} (it holds a line of {2} bytes or more)",
     "{1} を変換するためのメモリが足りません（{2} バイト以上の行があります）"},
    {Text::not_enough_memory_for_rules, "not enough memory to convert with the rules of {1}",
     "{1} のルールで変換するためのメモリが足りません"},
    {Text::not_enough_memory_for_index, "not enough memory for the index {1} (the earlier index is as it was)",
     "目次 {1} を書くためのメモリが足りません（前の目次はそのままです）"},
    {Text::run_stopped_out_of_memory,
     "not enough memory: the run stopped; every output not yet put in place is as it was",
     "メモリが足りないため、処理を中止しました。まだ書き終えていない出力ファイルは前のままです"},
    {Text::run_stopped_by_system,
     "the system refused what the run needed ({1}): the run stopped; every output not yet put in place is as it was",
     "システムが処理に必要なものを用意できなかったため（{1}）、処理を中止しました。まだ書き終えていない出力ファイルは前のままです"},
    {Text::setting_missing, "the settings file {1} has no line \"{2}\"; write the key exactly as shown",
     "設定ファイル {1} に「{2}」の行がありません。キーは一字一句このとおりに書いてください"},
    {Text::setting_near_miss, "; line {1}, \"{2}\", differs from it ({4})",
     "。{1} 行目の「{2}」は「{3}」（{4}）と違います"},
    {Text::near_miss_instead_of, "{1}, not {2}", "{1} ではなく {2}"},
    {Text::near_miss_lacks, "{1} missing", "{1} がありません"},
    {Text::near_miss_adds, "an extra {1}", "余分な {1}"},
    {Text::a_blank, "blank", "空白"},
    {Text::setting_encoding_unknown, "the settings file {1} sets {2} to {3}: it takes UTF-8 or Shift_JIS",
     "設定ファイル {1} の {2} が {3} になっています: UTF-8 か Shift_JIS を指定してください"},
    {Text::optional_setting_near_miss,
     "the settings file {1}, line {2}: \"{3}\" is nearly the key \"{4}\", which is not set; write the key exactly "
     "as shown to use it",
     "設定ファイル {1} の {2} 行目「{3}」は「{4}」に似ていますが違うため、使っていません。使うなら一字一句このとおりに書いてください"},
    {Text::setting_value_unknown, "the settings file {1} sets {2} to {3}: it takes {4}",
     "設定ファイル {1} の {2} が {3} になっています: {4} を指定してください"},
    {Text::words_or, " or ", " か "},
    {Text::link_marker_unknown,
     "the settings file {1} sets {2} to a link holding {3}: a link takes only {{リンク}} (the address as the text "
     "has it) and {{リンク先}} (where it points)",
     "設定ファイル {1} の {2} に {3} があります: リンクに書けるのは {{リンク}}（本文にあるとおりのアドレス）と "
     "{{リンク先}}（リンクの行き先）だけです"},
    {Text::rules_file_problem, "the rules file {1}, line {2}: {3}", "ルールのファイル {1} の {2} 行目: {3}"},
    {Text::rule_without_pattern, "there is no @BEFORE before this @END", "@END の前に @BEFORE がありません"},
    {Text::rule_marker_with_blank, "\"{1}\" marks no rule, as it has a blank after it",
     "「{1}」は、後ろに空白があるためルールの区切りになりません"},
    {Text::rule_with_empty_pattern, "rule {1} has empty text to replace", "ルール {1} の置き換える前の文字列が空です"},
    {Text::rule_without_replacement, "there is no @AFTER before this @END", "@END の前に @AFTER がありません"},
    {Text::rule_pattern_twice, "rule {1} sets its text to replace twice before its @END (@BEFORE on lines {2} and {3})",
     "ルール {1} の置き換える前の文字列が @END の前に 2 回指定されています（{2} 行目と {3} 行目の @BEFORE）"},
    {Text::rule_replacement_twice,
     "rule {1} sets its replacement text twice before its @END (@AFTER on lines {2} and {3})",
     "ルール {1} の置き換えた後の文字列が @END の前に 2 回指定されています（{2} 行目と {3} 行目の @AFTER）"},
    {Text::rule_not_ended, "rule {1}, begun here, has no @END before the file ends",
     "ここから始まるルール {1} が @END のないままファイルの終わりに達しています"},
    {Text::output_would_overwrite,
     "the output file {1} would be the same file as {2}, so nothing was converted; check @出力フォルダ and @拡張子 in "
     "the settings file",
     "出力ファイル {1} が {2} と同じファイルになるため、変換を中止しました。設定ファイルの @出力フォルダ と @拡張子 "
     "を見直してください"},
    {Text::output_folder_not_a_folder, "cannot create the output folder {1}: a file or device of that name is there{2}",
     "出力フォルダー {1} を作れません: 同じ名前のファイルかデバイスがあります{2}"},
    {Text::index_taken_by_page, "the index {1} was not written: the page of {2} has that name",
     "目次 {1} は書きませんでした: {2} のページが同じ名前です"},
    {Text::index_is_a_link_to_page, "the index {1} was not written: it is a link to the page of {2}",
     "目次 {1} は書きませんでした: {2} のページへのリンクです"},
    {Text::index_would_replace_a_file,
     "the index {1} was not written: a file of that name is there that this program did not write (if it is an "
     "index an earlier version wrote, delete it once)",
     "目次 {1} は書きませんでした: このプログラムが書いたのではない同じ名前のファイルがあります（前の版が書いた目次なら、"
     "一度だけ削除してください）"},
    {Text::input_changed_while_converting,
     "the input {1} was changed while it was being converted (another program replaced or rewrote it); convert it "
     "again",
     "入力ファイル {1} は変換中に変更されました（ほかのプログラムが置き換えたか書き換えました）。もう一度変換してください"},
    {Text::index_template_problem, "the index template {1}, line {2}: {3}", "目次のファイル {1} の {2} 行目: {3}"},
    {Text::index_without_section,
     "the index template {1} has no line {{各ページ}}: put a line holding only {{各ページ}} before the lines written "
     "for each page, and one holding only {{/各ページ}} after them",
     "目次のファイル {1} に {{各ページ}} の行がありません。ページごとに書く行の前に {{各ページ}} だけの行を、後に "
     "{{/各ページ}} だけの行を置いてください"},
    {Text::index_second_opening, "a second {{各ページ}}: an index has one part written for each page",
     "2 つ目の {{各ページ}} があります。ページごとに書く部分は 1 つだけです"},
    {Text::index_closing_outside, "{{/各ページ}} without a {{各ページ}} before it",
     "{{/各ページ}} の前に {{各ページ}} がありません"},
    {Text::index_left_open, "the {{各ページ}} begun here has no {{/各ページ}} after it",
     "ここから始まる {{各ページ}} のあとに {{/各ページ}} がありません"},
    {Text::index_folders_second_opening, "a second {{各フォルダー}}: an index has one part written for each sub-folder",
     "2 つ目の {{各フォルダー}} があります。サブフォルダーごとに書く部分は 1 つだけです"},
    {Text::index_folders_closing_outside, "{{/各フォルダー}} without a {{各フォルダー}} before it",
     "{{/各フォルダー}} の前に {{各フォルダー}} がありません"},
    {Text::index_folders_left_open, "the {{各フォルダー}} begun here has no {{/各フォルダー}} after it",
     "ここから始まる {{各フォルダー}} のあとに {{/各フォルダー}} がありません"},
    {Text::index_sections_nested,
     "{{各ページ}} and {{各フォルダー}} begin one inside the other: close one before the other begins",
     "{{各ページ}} と {{各フォルダー}} が入れ子になっています。一方を閉じてから、もう一方を始めてください"},
    {Text::index_without_folder_section,
     "the index template {1} has no {{各フォルダー}} part: the indexes do not list their sub-folders (put the lines "
     "written for each sub-folder between a line holding only {{各フォルダー}} and one holding only {{/各フォルダー}})",
     "目次のファイル {1} に {{各フォルダー}} の部分がないため、目次にサブフォルダーが載りません（サブフォルダーごとに書く行を "
     "{{各フォルダー}} だけの行と {{/各フォルダー}} だけの行ではさんでください）"},
    {Text::two_trees_in_one_output_folder,
     "the output folder {1} holds one tree of folders, and this run has two, {2} and {3}, so nothing was converted; "
     "convert each with an @出力フォルダ of its own, or drop the folder that holds both",
     "出力フォルダー {1} に置けるフォルダーの木は一つですが、この実行には {2} と {3} の二つがあるため、変換を中止しました。"
     "それぞれ別の @出力フォルダ で変換するか、両方を含むフォルダーをドロップしてください"},
    {Text::no_such_option, "there is no option {1}", "{1} というオプションはありません"},
    {Text::settings_file_not_given, "write the settings file after --settings", "--settings の後に設定ファイルを書いてください"},
    {Text::settings_option_not_first, "--settings must come first, before the files",
     "--settings は、ファイルより前の最初に書いてください"},
    {Text::status_checking, "checking the files…", "ファイルを確認しています…"},
    {Text::status_checking_files, "checking the files ({1})…", "ファイルを確認しています…（{1} 個）"},
    {Text::progress_converting, "converting {1} / {2}", "変換中 {1} / {2}"},
    {Text::summary_settings, "settings file: {1}", "設定ファイル: {1}"},
    {Text::summary_folder_of_inputs, "folder: {1}", "フォルダー: {1}"},
    {Text::summary_folder, "{1}: {2} converted", "{1}: {2} 個"},
    {Text::summary_tree, "{1} and the {2} folders below it: {3} converted", "{1} とその下の {2} フォルダー: {3} 個"},
    {Text::summary_all_converted, "every file converted ({1})", "{1} 個のファイルをすべて変換しました"},
    {Text::summary_some_converted, "{1} of {2} files converted", "{2} 個中 {1} 個のファイルを変換しました"},
    {Text::summary_nothing_converted, "no file was converted", "ファイルは 1 つも変換されませんでした"},
    {Text::summary_problems, "problems: {1}; see the messages above",
     "問題が {1} 件ありました。上のメッセージを確認してください。"},
    {Text::summary_converted_with_companions, "{1} converted ({2} of them named, {3} unchanged and not rewritten)",
     "{1} 個を変換しました（うち {2} 個は指定されたファイル、{3} 個は変わりがないため書き換えていません）"},
    {Text::summary_page_of_gone_note, "{1}: its note is gone, so the index no longer lists it",
     "{1} は元のテキストがないため、目次から外しました"},
    {Text::companion_notice, "(updated along) {1}", "（一緒に更新）{1}"},
    {Text::summary_index_not_a_web_page,
     "the index {1} is not named as a web page (.html, .htm), so Enter does not open it: rename the index template",
     "目次 {1} はウェブページの名前（.html、.htm）ではないため、Enter では開きません。目次のファイルの名前を変えてください"},
    {Text::press_a_key, "Press any key to close.", "何かキーを押すと閉じます。"},
    {Text::enter_opens_output_folder, "Enter: open the output folder   any other key: close",
     "Enter キー: 出力フォルダーを開く　ほかのキー: 閉じる"},
    {Text::enter_opens_index, "Enter: open the index   any other key: close",
     "Enter キー: 目次を開く　ほかのキー: 閉じる"},
    {Text::enter_opens_page, "Enter: open the page   any other key: close",
     "Enter キー: ページを開く　ほかのキー: 閉じる"},
    {Text::usage,
     "Usage: henkan [--settings SETTINGS] FILE_OR_FOLDER...\n"
     "Converts each text file with the rules the settings file names, and writes it,\n"
     "between a header and a footer, into the output folder beneath its own folder.\n"
     "A folder stands for the .txt files directly in it.\n"
     "The settings file is {1}.\n"
     "\n"
     "  --settings SETTINGS  read SETTINGS instead (first of the arguments only)\n"
     "  --help               show this text\n"
     "  --version            show the version",
     "使い方: henkan [--settings 設定ファイル] ファイルまたはフォルダー...\n"
     "テキストファイルを設定ファイルのルールで変換し、ヘッダーとフッターで挟んで、\n"
     "ファイルのあるフォルダーの下の出力フォルダーに書き出します。\n"
     "フォルダーは、そのすぐ下にある .txt のファイルすべてを表します。\n"
     "設定ファイルは {1} です。\n"
     "\n"
     "  --settings 設定ファイル  この設定ファイルを使います（最初の引数としてだけ）\n"
     "  --help                   この説明を表示します\n"
     "  --version                バージョンを表示します"},
    {Text::drop_files_onto_the_program,
     "To convert files, select them (or their folders) in Explorer and drop them onto henkan.exe.",
     "変換するには、エクスプローラーでファイル（またはフォルダー）を選び、henkan.exe にドロップしてください。"},
    {Text::settings_file_not_found, "The settings file {1} is not there.", "設定ファイル {1} が見つかりません。"},
    {Text::version, "henkan {1}", "henkan {1}"},
};

// Two checks are needed. The loop finds a row that is missing, doubled or out of place before the
// end. The comparison after it finds rows missing at the end, which the loop cannot see because it
// goes no further than the table does.
constexpr bool in_order() {
  for (std::size_t i = 0; i < std::size(catalog); ++i) {
    // With row 3 left out, Text number 4 would stand at position 3, and 4 != 3 ends the check. A
    // row written twice in succession fails as well: its second copy at position 4 still carries
    // number 3.
    if (static_cast<std::size_t>(catalog[i].text) != i) {
      return false;
    }
  }
  // The number of Text::version plus one must be the count of rows: with version as number 9, the
  // table needs 10. This relies on version being the last enumerator, so a new message goes before
  // it, both in Text and in the table. One put after version would fail here if it had a row and
  // go unnoticed if it had none.
  return static_cast<std::size_t>(Text::version) + 1 == std::size(catalog);
}
// A misplaced row stops the build here, so no run can show one message in place of another.
// Position and count are all it covers: placeholders in the patterns are first compared with the
// arguments when say runs.
static_assert(in_order(), "the catalog lists every message once, in the order of Text");

}  // namespace

// Returns the raw pattern with its placeholders; say is the one that fills them. The view points
// into string literals, which last as long as the program, so a caller may keep it.
std::string_view catalog_text(Language language, Text text) {
  // The enumerator itself is the index, which in_order has proved for the values up to version.
  // The caller must pass a real enumerator, as the index is not tested at run time.
  const Entry& entry = catalog[static_cast<std::size_t>(text)];
  // Whatever is not Japanese gets English.
  return language == Language::japanese ? entry.japanese : entry.english;
}

// Walks the pattern once, with `piece` marking the first byte not yet copied. For "an extra {1}"
// and the argument "blank", the brace is found at 9: bytes 0 to 8 are copied, then "blank",
// `piece` becomes 12 and the rest is empty, which gives "an extra blank". Arguments go into `said`
// and not back into the pattern, so a file name that itself holds {2} comes out unchanged.
std::string say(Language language, Text text, std::initializer_list<std::string_view> arguments) {
  const std::string_view pattern = catalog_text(language, text);
  std::string said;
  std::size_t piece = 0;
  // i + 2 is the last byte a placeholder needs, so the loop stops where three bytes no longer fit,
  // and one at the very end is still found. Adding to i, where size() - 2 could have been written,
  // keeps the unsigned arithmetic from wrapping round for a pattern shorter than two bytes.
  for (std::size_t i = 0; i + 2 < pattern.size(); ++i) {
    // The pattern is examined byte by byte. In UTF-8 the bytes of a character outside ASCII are
    // all 0x80 or above, so none of them passes for a brace or a digit. In {{リンク}} neither opening
    // brace has a digit after it, so nothing is replaced. {0} and numbers of two digits do not
    // match either, which limits a message to nine arguments.
    bool placeholder = pattern[i] == '{' && pattern[i + 2] == '}' && pattern[i + 1] >= '1' && pattern[i + 1] <= '9';
    if (!placeholder) {
      continue;
    }
    // Placeholders count from 1, the list from 0: '3' - '1' is 2, the third argument.
    auto n = static_cast<std::size_t>(pattern[i + 1] - '1');
    // Each placeholder needs its argument: {2} with a single argument gives n = 1, which is not
    // below 1, and begin() + n would point past the last element. The reverse is allowed: an
    // argument that no placeholder asks for is left out without notice.
    HENKAN_ASSERT(n < arguments.size());
    // The literal text has to be added before the argument to keep the pattern's order. Where a
    // placeholder begins the pattern or directly follows another, i - piece is 0 and nothing is
    // added.
    said += pattern.substr(piece, i - piece);
    // An initializer_list has no operator[], hence the step from begin(). Nothing is used up, so a
    // pattern may name the same argument more than once.
    said += *(arguments.begin() + n);
    // Moves i to the closing brace; the loop's own ++i then goes on to the byte after it. `piece`
    // is set after this step because it is counted from the closing brace: for a placeholder at 9,
    // i becomes 11 and `piece` 12.
    i += 2;
    piece = i + 1;
  }
  // Adds what follows the last placeholder, or the whole pattern where there is none. `piece` is
  // at most the pattern's size, a position substr accepts by returning an empty view, so a pattern
  // that ends in a placeholder needs no case of its own.
  said += pattern.substr(piece);
  return said;
}

}  // namespace henkan
