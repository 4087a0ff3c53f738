// The page's table of boards in Chromium.
import { boardTable } from "./board_table.mjs";

boardTable("chromium");
