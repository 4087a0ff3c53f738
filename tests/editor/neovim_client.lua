-- A real editor's client against `vok-config lsp`: Neovim, headless, opens
-- the board's VOK.SET, attaches the server, and writes what it got to the
-- file that VOK_RESULTS names, as JSON, for tests/editor/neovim.test.mjs to
-- compare with vok-config check: the diagnostics, a hover, a completion,
-- the buffer after the first quick fix of line 1, with the diagnostics
-- that follow it, after the fix-all and after formatting, and what its
-- omnifunc offers after "time-l".
local server = os.getenv("VOK_CONFIG")
local board = os.getenv("VOK_BOARD")
local results_file = os.getenv("VOK_RESULTS")
local results = {}

local function finish(failure)
  results.failure = failure
  local out = io.open(results_file, "w")
  out:write(vim.fn.json_encode(results))
  out:close()
  vim.cmd("qa!")
end

local function diagnostics(buf)
  local found = {}
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    table.insert(found, { line = d.lnum, col = d.col, end_col = d.end_col,
                          severity = d.severity, message = d.message })
  end
  table.sort(found, function(a, b)
    if a.line ~= b.line then return a.line < b.line end
    return a.message < b.message
  end)
  return found
end

vim.cmd("edit " .. vim.fn.fnameescape(board .. "/VOK.SET"))
local buf = vim.api.nvim_get_current_buf()
local client_id = vim.lsp.start_client({ name = "vok-config", cmd = { server, "lsp" }, root_dir = board })
if not client_id then return finish("the server did not start") end
vim.lsp.buf_attach_client(buf, client_id)
if not vim.wait(10000, function() return #vim.diagnostic.get(buf) > 0 end, 20) then
  return finish("no diagnostics")
end
results.diagnostics = diagnostics(buf)

local client = vim.lsp.get_client_by_id(client_id)
local uri = vim.uri_from_bufnr(buf)
local hover_line = tonumber(os.getenv("VOK_HOVER_LINE"))
local hover = client.request_sync("textDocument/hover",
  { textDocument = { uri = uri }, position = { line = hover_line, character = 1 } }, 5000, buf)
results.hover = hover and hover.result and hover.result.contents.value or vim.NIL

local completion = client.request_sync("textDocument/completion",
  { textDocument = { uri = uri }, position = { line = 0, character = 0 } }, 5000, buf)
results.completion = {}
for _, item in ipairs(completion and completion.result and completion.result.items or {}) do
  table.insert(results.completion, item.label)
end

local actions = client.request_sync("textDocument/codeAction",
  { textDocument = { uri = uri },
    range = { start = { line = 0, character = 0 }, ["end"] = { line = 0, character = 0 } },
    context = { diagnostics = {} } }, 5000, buf)
local action = actions and actions.result and actions.result[1]
if not action then return finish("no quick fix for line 1") end
results.fix_title = action.title
local before = #vim.diagnostic.get(buf, { lnum = 0 })
vim.lsp.util.apply_workspace_edit(action.edit, client.offset_encoding or "utf-16")
results.lines = vim.api.nvim_buf_get_lines(buf, 0, -1, false)
-- The change goes to the server, whose diagnostics for line 1 then are fewer.
vim.wait(10000, function() return #vim.diagnostic.get(buf, { lnum = 0 }) < before end, 20)
results.after_fix = diagnostics(buf)

-- The fix-all, a source action asked for by its kind.
local all = client.request_sync("textDocument/codeAction",
  { textDocument = { uri = uri },
    range = { start = { line = 0, character = 0 }, ["end"] = { line = 0, character = 0 } },
    context = { diagnostics = {}, only = { "source.fixAll" } } }, 5000, buf)
local fix_all = all and all.result and all.result[1]
if not fix_all then return finish("no fix-all") end
results.fix_all_kind = fix_all.kind
vim.lsp.util.apply_workspace_edit(fix_all.edit, client.offset_encoding or "utf-16")
results.after_fix_all = vim.api.nvim_buf_get_lines(buf, 0, -1, false)

-- Formatting, as the operator asks for it.
vim.lsp.buf.formatting_sync(nil, 5000)
results.formatted = vim.api.nvim_buf_get_lines(buf, 0, -1, false)

-- Completion after "time-l" by Neovim's own omnifunc, in insert mode: what
-- it would offer, and from which column.
vim.api.nvim_buf_set_lines(buf, -1, -1, false, { "time-l" })
vim.api.nvim_win_set_cursor(0, { vim.api.nvim_buf_line_count(buf), 6 })
local offered
local mode, complete = vim.fn.mode, vim.fn.complete
vim.fn.mode = function() return "i" end
vim.fn.complete = function(start, items)
  offered = { start = start, words = {} }
  for _, item in ipairs(items) do table.insert(offered.words, item.word) end
end
vim.lsp.omnifunc(1, "")
vim.wait(5000, function() return offered ~= nil end, 20)
vim.fn.mode, vim.fn.complete = mode, complete
results.omnifunc = offered or vim.NIL
client.stop()
finish(vim.NIL)
