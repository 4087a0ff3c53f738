// The page's table of boards in Firefox ESR.
import { boardTable } from "./board_table.mjs";

boardTable("firefox");
