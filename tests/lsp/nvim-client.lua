-- Neovim's own LSP client against sorvane-lsp: opens a file of the project, waits for
-- the indexing to end, completes after a dot, hovers and lists the document symbols,
-- and writes what it got as JSON to $SORVANE_NVIM_OUT.
local server = os.getenv('SORVANE_LSP')
local root = os.getenv('SORVANE_ROOT')
local out = os.getenv('SORVANE_NVIM_OUT')
local got = { errors = {} }

local function finish()
  local f = io.open(out, 'w')
  f:write(vim.fn.json_encode(got))
  f:close()
  vim.cmd('qall!')
end

local ok, err = pcall(function()
  vim.cmd('edit ' .. root .. '/src/main.vala')
  local indexed = false
  local id = vim.lsp.start_client({
    name = 'sorvane',
    cmd = { server },
    root_dir = root,
    handlers = {
      ['$/progress'] = function(_, result)
        if result.value.kind == 'end' then indexed = true end
      end,
    },
  })
  vim.lsp.buf_attach_client(0, id)
  local client = vim.lsp.get_client_by_id(id)
  got.initialized = vim.wait(20000, function() return client.initialized end, 20)
  got.indexed = vim.wait(30000, function() return indexed end, 20)
  got.capabilities = {
    completion = client.server_capabilities.completionProvider ~= nil,
    hover = client.server_capabilities.hoverProvider == true,
  }

  -- Type "book." on a new line, as a user would.
  vim.api.nvim_buf_set_lines(0, 5, 5, false, { '    book.' })
  vim.wait(400)
  local uri = vim.uri_from_bufnr(0)
  local replies = vim.lsp.buf_request_sync(0, 'textDocument/completion',
    { textDocument = { uri = uri }, position = { line = 5, character = 9 } }, 10000)
  got.completion = {}
  for _, reply in pairs(replies or {}) do
    if reply.err then table.insert(got.errors, reply.err.message) end
    local items = reply.result and (reply.result.items or reply.result) or {}
    for _, item in ipairs(items) do table.insert(got.completion, item.label) end
  end

  -- Hover on "describe" in "book.describe ()" (line 7 now).
  -- A hover that lands while the engine merges the file again may find nothing: ask
  -- again a few times, as a user would.
  local line = vim.api.nvim_buf_get_lines(0, 6, 7, false)[1]
  local column = line:find('describe') + 1
  for _ = 1, 20 do
    replies = vim.lsp.buf_request_sync(0, 'textDocument/hover',
      { textDocument = { uri = uri }, position = { line = 6, character = column } }, 10000)
    for _, reply in pairs(replies or {}) do
      if reply.result then got.hover = reply.result.contents.value end
    end
    if got.hover then break end
    vim.wait(200)
  end

  vim.cmd('edit ' .. root .. '/src/book.vala')
  vim.lsp.buf_attach_client(0, id)
  replies = vim.lsp.buf_request_sync(0, 'textDocument/documentSymbol',
    { textDocument = { uri = vim.uri_from_bufnr(0) } }, 10000)
  got.symbols = {}
  local function walk(symbols, prefix)
    for _, s in ipairs(symbols) do
      table.insert(got.symbols, prefix .. s.name)
      walk(s.children or {}, prefix .. s.name .. '.')
    end
  end
  for _, reply in pairs(replies or {}) do walk(reply.result or {}, '') end

  vim.lsp.stop_client(id)
  got.stopped = vim.wait(10000, function() return vim.lsp.client_is_stopped(id) end, 20)
end)
if not ok then table.insert(got.errors, tostring(err)) end
finish()
