-- For scripts/neovim_screenshot.mjs: Neovim 0.7 opens the board's VOK.SET
-- with `vok-config lsp` attached and draws the server's inlay hints as
-- virtual text (Neovim draws them itself from 0.10 on), then sets
-- g:vok_drawn to their count.
local server = os.getenv("VOK_CONFIG")
local board = os.getenv("VOK_BOARD")
vim.o.termguicolors = true
vim.o.laststatus = 0
vim.o.ruler = false
vim.o.showmode = false
vim.o.number = true
vim.cmd("syntax off")
vim.cmd("highlight Normal guifg=#d0d0d0 guibg=#1c1c1c")
vim.cmd("highlight LineNr guifg=#6c6c6c")
vim.cmd("highlight SignColumn guibg=#1c1c1c")
vim.cmd("highlight VokHint guifg=#87afd7 gui=italic")
vim.diagnostic.config({ virtual_text = false, signs = true, underline = true })
vim.cmd("edit " .. vim.fn.fnameescape(board .. "/VOK.SET"))
local buf = vim.api.nvim_get_current_buf()
local id = vim.lsp.start_client({ name = "vok-config", cmd = { server, "lsp" }, root_dir = board })
vim.lsp.buf_attach_client(buf, id)
vim.wait(10000, function() return #vim.diagnostic.get(buf) > 0 end, 20)
local client = vim.lsp.get_client_by_id(id)
local hints = client.request_sync("textDocument/inlayHint", {
  textDocument = { uri = vim.uri_from_bufnr(buf) },
  range = { start = { line = 0, character = 0 },
            ["end"] = { line = vim.api.nvim_buf_line_count(buf), character = 0 } },
}, 5000, buf)
local namespace = vim.api.nvim_create_namespace("vok-hints")
-- Neovim 0.7 draws virtual text at the end of the line: the picture's
-- board has each hinted value last on its line.
for _, hint in ipairs(hints and hints.result or {}) do
  vim.api.nvim_buf_set_extmark(buf, namespace, hint.position.line, 0,
    { virt_text = { { hint.label, "VokHint" } }, virt_text_pos = "eol" })
end
vim.g.vok_drawn = #(hints and hints.result or {})
