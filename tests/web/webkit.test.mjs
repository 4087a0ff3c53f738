// The page's table of boards, and its list of findings, in WebKit (WebKitGTK's MiniBrowser).
import { boardTable } from "./board_table.mjs";
import { findingsList } from "./findings_list.mjs";

boardTable("webkit");
findingsList("webkit");
