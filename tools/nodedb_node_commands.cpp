// palimar nodedb find SERVERDIR NETWORKNAME [--json]
// palimar nodedb list SERVERDIR [--json]
// Both open the node list as the tool's other node database commands do.
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "drbatch/nodedb/node_list.h"
#include "drbatch/nodedb/node_record.h"
#include "platform/env.h"
#include "platform/text.h"
#include "tools/command.h"
#include "tools/command_line.h"
#include "tools/json_output.h"
#include "tools/nodedb_commands.h"
#include "tools/path_argument.h"

namespace palimar_tool {

const char kNodedbFindSynopsis[] = "SERVERDIR NETWORKNAME [--json]";
const char kNodedbFindSummary[] = "Find a node of the node database by its network name.";
// The two-space indented option lines and the blank-line paragraph breaks matter to WriteHelp's
// filling on the manual page.
const char kNodedbFindHelp[] =
    "SERVERDIR is a Windows-form path (C:\\SRV, \\\\SERVER\\SHARE\\SRV) or a Linux directory\n"
    "below a drive or share of the machine. Opens the node database below it for\n"
    "reading and looks NETWORKNAME up (without regard to case) in the network-name\n"
    "index. Agents, servers and managed directories are all found. Prints the node's\n"
    "network name, node name, server, install directory and type bits; never a\n"
    "password.\n\n"
    "Options:\n"
    "  --json     print the node as JSON\n"
    "  --help     show this text\n\n"
    "Exit status: 0 found, 1 not found, 2 wrong arguments, 3 the database could not be\n"
    "opened or read (the node list's error text on stderr).\n";

const char kNodedbListSynopsis[] = "SERVERDIR [--json]";
const char kNodedbListSummary[] = "List the agent nodes of the node database in file order.";
const char kNodedbListHelp[] =
    "SERVERDIR is a Windows-form path or a Linux directory below a drive or share of the\n"
    "machine. Opens the node database below it for reading and prints its agent nodes\n"
    "in the order of the file, one a line: network name, node name, server, install\n"
    "directory and type bits. Servers and managed directories are not listed (find\n"
    "finds them). No password is ever printed.\n\n"
    "Options:\n"
    "  --json     print the nodes as JSON\n"
    "  --help     show this text\n\n"
    "Exit status: 0 listed, 2 wrong arguments, 3 the database could not be opened or\n"
    "read (the node list's error text on stderr).\n";

namespace {

// Used by find and list beyond the shared codes. It covers both a failed open and a read that
// fails afterwards.
constexpr int kExitCannotOpen = 3;

// Reading the database changes nothing on the machine: the list connects
// no drive. The computer name makes a rebuild that the open starts write
// what 'palimar nodedb rebuild' would.

struct TypeBitName {
  // One known type bit with its label for text output and its name in the JSON type array.
  uint16_t bit;
  const char* text;
  const char* json;
};

// Table order fixes the order of labels in text and JSON. A set bit missing from the table shows
// only in the hex value.
const TypeBitName kTypeBits[] = {
    {drbatch::kTypeWindowsAgent, "Windows agent", "windowsAgent"},
    {drbatch::kTypeBranchAgent, "branch agent", "branchAgent"},
    {drbatch::kTypePerUser, "per user", "perUser"},
    {drbatch::kTypeWin95, "Windows 95", "win95"},
    {drbatch::kTypeWinNT, "Windows NT", "winNT"},
    {drbatch::kTypeWinNT4, "NT 4", "winNT4"},
    {drbatch::kTypeDos, "DOS", "dos"},
    {drbatch::kTypeMac, "Macintosh", "mac"},
    {drbatch::kTypePlus, "Plus", "plus"},
    {drbatch::kTypeEnterprise, "Enterprise", "enterprise"},
};

std::string Utf8(const char* ansi) { return platform::AnsiToUtf8(ansi); }

// Four uppercase hex digits, zero-padded after a fixed "0x"; a value of 42 prints as "0x002A".
// setw applies only to the number, since "0x" was written before it.
std::string TypeHex(uint16_t type) {
  std::ostringstream hex;
  hex << "0x" << std::hex << std::uppercase << std::setw(4) << std::setfill('0') << type;
  return hex.str();
}

// Joins the labels of the set bits with commas after the hex value, e.g. kTypeWindowsAgent plus
// kTypeWinNT gives "0x.... (Windows agent, Windows NT)". A type with no known bit gives empty
// parentheses.
std::string TypeText(uint16_t type) {
  std::string text;
  for (const TypeBitName& name : kTypeBits) {
    if ((type & name.bit) == 0) continue;
    if (!text.empty()) text += ", ";
    text += name.text;
  }
  return TypeHex(type) + " (" + text + ")";
}

// Reads only the four name fields and wType, so no password field can reach the output.
JsonDocument NodeJson(const drbatch::NodeInfo& info) {
  JsonDocument bits = JsonDocument::array();
  for (const TypeBitName& name : kTypeBits) {
    if (info.wType & name.bit) bits.push_back(name.json);
  }
  // The braces around wType reject a narrowing conversion at compile time, so the JSON number is
  // the 16-bit value.
  return {{"networkName", Utf8(info.szNetworkName)},
          {"nodeName", Utf8(info.szNodeName)},
          {"server", Utf8(info.szServer)},
          {"installDir", Utf8(info.szInstallDir)},
          {"wType", uint16_t{info.wType}},
          {"type", bits}};
}

void PrintNode(const drbatch::NodeInfo& info, std::ostream& out) {
  out << "network name  " << Utf8(info.szNetworkName) << "\n"
      << "node name     " << Utf8(info.szNodeName) << "\n"
      << "server        " << Utf8(info.szServer) << "\n"
      << "install dir   " << Utf8(info.szInstallDir) << "\n"
      << "type          " << TypeText(info.wType) << "\n";
}

void PrintListLine(const drbatch::NodeInfo& info, std::ostream& out) {
  // setw is a minimum, not a limit: a value longer than its column is printed whole and pushes the
  // later columns right. std::left stays set on the stream for later lines.
  out << std::left << std::setw(8) << Utf8(info.szNetworkName) << "  " << std::setw(31)
      << Utf8(info.szNodeName) << "  " << std::setw(16) << Utf8(info.szServer) << "  "
      << std::setw(24) << Utf8(info.szInstallDir) << "  " << TypeText(info.wType) << "\n";
}

// The list's error text; an index that does not open leaves none.
std::string ErrorText(const drbatch::CNodeList& list) {
  const std::string text = list.GetError();
  // A fixed message stands in for the empty text, so stderr never gets a bare prefix.
  if (text.empty()) return "an index file of the node database could not be opened";
  return platform::AnsiToUtf8(text);
}

// The operands and --json; nullopt after reporting a wrong option or
// operand count.
std::optional<CommandLine> ParseArguments(const char* command,
                                          const std::vector<std::string>& args,
                                          const Operands& operands, std::ostream& err) {
  // The command name is prefixed so Parse's messages read "palimar nodedb find: ..." like the rest
  // of this file's errors.
  return CommandLine::Parse(args, {{"--json"}}, std::string("palimar nodedb ") + command, operands,
                            err);
}

}  // namespace

int RunNodedbFind(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Exactly two operands, SERVERDIR and NETWORKNAME.
  const auto line = ParseArguments("find", args, {2, 2, kNodedbFindSynopsis}, err);
  if (!line) return kExitUsage;
  const std::vector<std::string>& positional = line->operands();
  const bool asJson = line->Has("--json");
  std::string error;
  // A folder that is not there is one whose database cannot be opened.
  const auto serverDir = DirectoryArgument(positional[0], error, false);
  if (!serverDir) {
    err << "palimar nodedb find: " << error << "\n";
    return kExitUsage;
  }
  // The index holds ANSI names, so the UTF-8 operand is converted before the lookup. The not-found
  // message below echoes the operand as typed.
  const std::string networkName = platform::Utf8ToAnsi(positional[1]);

  drbatch::CNodeList list(*serverDir, platform::CurrentEnv().GetComputerName(), true,
                          drbatch::kNodeListNoConnect);
  // A failed open ends with exit 3 before any lookup.
  if (!list.Open()) {
    err << "palimar nodedb find: " << ErrorText(list) << "\n";
    return kExitCannotOpen;
  }
  // Zero-initialised, so fields a lookup does not fill print as empty strings.
  drbatch::NodeInfo info{};
  // A false return means either that no node has the name or that a read failed. Only a failed
  // read leaves error text, which chooses exit 3 over exit 1.
  if (!list.FindByNetworkName(info, networkName)) {
    if (!list.GetError().empty()) {
      err << "palimar nodedb find: " << ErrorText(list) << "\n";
      return kExitCannotOpen;
    }
    err << "palimar nodedb find: no node has the network name '" << positional[1] << "'\n";
    return kExitFailed;
  }
  if (asJson) {
    PrintJson(NodeJson(info), out);
  } else {
    PrintNode(info, out);
  }
  return kExitOk;
}

int RunNodedbList(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Exactly one operand, SERVERDIR.
  const auto line = ParseArguments("list", args, {1, 1, kNodedbListSynopsis}, err);
  if (!line) return kExitUsage;
  const std::vector<std::string>& positional = line->operands();
  const bool asJson = line->Has("--json");
  std::string error;
  // A folder that is not there is one whose database cannot be opened.
  const auto serverDir = DirectoryArgument(positional[0], error, false);
  if (!serverDir) {
    err << "palimar nodedb list: " << error << "\n";
    return kExitUsage;
  }

  drbatch::CNodeList list(*serverDir, platform::CurrentEnv().GetComputerName(), true,
                          drbatch::kNodeListNoConnect);
  if (!list.Open()) {
    err << "palimar nodedb list: " << ErrorText(list) << "\n";
    return kExitCannotOpen;
  }
  // Output is collected in nodes or text and written only after the enumeration ends without
  // error. A read that fails partway therefore prints nothing on standard output.
  JsonDocument nodes = JsonDocument::array();
  std::ostringstream text;
  drbatch::NodeCursor cursor;
  drbatch::NodeInfo info{};
  // GetFirstNode and GetNextNode share the cursor. A false return ends the loop both at the end
  // and on a failed read, which the error check after the loop tells apart.
  for (bool more = list.GetFirstNode(info, &cursor); more; more = list.GetNextNode(info, &cursor)) {
    if (asJson) {
      nodes.push_back(NodeJson(info));
    } else {
      PrintListLine(info, text);
    }
  }
  // The end of an enumeration leaves no text; a failed read does.
  if (!list.GetError().empty()) {
    err << "palimar nodedb list: " << ErrorText(list) << "\n";
    return kExitCannotOpen;
  }
  if (asJson) {
    // The JSON form wraps the nodes with the server directory, converted from ANSI like the node
    // fields.
    PrintJson(JsonDocument{{"serverDir", platform::AnsiToUtf8(*serverDir)}, {"nodes", nodes}}, out);
  } else {
    out << text.str();
  }
  return kExitOk;
}

}  // namespace palimar_tool
