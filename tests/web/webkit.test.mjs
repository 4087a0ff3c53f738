// The page's table of boards, its list of findings, and the page in use, in
// WebKit (WebKitGTK's MiniBrowser).
import { boardTable } from "./board_table.mjs";
import { findingsList } from "./findings_list.mjs";
import { pageInUse } from "./page_in_use.mjs";
import { pageTools } from "./page_tools.mjs";

boardTable("webkit");
findingsList("webkit");
pageInUse("webkit");
pageTools("webkit");
