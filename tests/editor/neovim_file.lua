-- Neovim, headless, opens the file that VOK_FILE names as it reads any file
-- (its own guess of the encoding), attaches `vok-config lsp` and writes the
-- diagnostics it gets, and the encoding it read the file in, to the file
-- that VOK_RESULTS names, as JSON. The buffer is not changed.
local server = os.getenv("VOK_CONFIG")
local file = os.getenv("VOK_FILE")
local results_file = os.getenv("VOK_RESULTS")
local results = {}

local function finish(failure)
  results.failure = failure
  local out = io.open(results_file, "w")
  out:write(vim.fn.json_encode(results))
  out:close()
  vim.cmd("qa!")
end

vim.cmd("edit " .. vim.fn.fnameescape(file))
local buf = vim.api.nvim_get_current_buf()
results.encoding = vim.bo[buf].fileencoding
results.bomb = vim.bo[buf].bomb
local client_id = vim.lsp.start_client({
  name = "vok-config", cmd = { server, "lsp" }, root_dir = vim.fn.fnamemodify(file, ":h") })
if not client_id then return finish("the server did not start") end
vim.lsp.buf_attach_client(buf, client_id)
if not vim.wait(10000, function() return #vim.diagnostic.get(buf) > 0 end, 20) then
  return finish("no diagnostics")
end
results.diagnostics = {}
for _, d in ipairs(vim.diagnostic.get(buf)) do
  table.insert(results.diagnostics, { line = d.lnum, severity = d.severity, message = d.message })
end
vim.lsp.get_client_by_id(client_id).stop()
finish(vim.NIL)
