// The page's table of boards, and its list of findings, in Firefox ESR.
import { boardTable } from "./board_table.mjs";
import { findingsList } from "./findings_list.mjs";

boardTable("firefox");
findingsList("firefox");
