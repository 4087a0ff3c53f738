// The page's table of boards in WebKit (WebKitGTK's MiniBrowser).
import { boardTable } from "./board_table.mjs";

boardTable("webkit");
