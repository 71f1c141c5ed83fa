-- basic-lsp in Neovim's own client, set up as the README says: vim.lsp.start
-- (0.8 and later) or vim.lsp.start_client and vim.lsp.buf_attach_client
-- (0.7). A buffer of a program gets the compile error as a diagnostic, then
-- a warning after an edit; hover, go to definition, references, the
-- outline and the code action answer; the client stops the server. Every
-- check writes a line, "ok   NAME" or "FAIL NAME: WHY", and the last line
-- counts them.
--
--   nvim --headless -u NONE -i NONE -c 'luafile nvim_lsp.lua'
--
-- with $BASIC_TMP (a folder of its own) and basic-lsp on PATH; the lines go
-- to $BASIC_TMP/result.
local tmp = os.getenv('BASIC_TMP')
local lines = {}
local passed, failed = 0, 0
local WAIT = 20000 -- ms: far more than any answer takes
basic_lsp = nil -- the client's id, as the set-up keeps it

local function check(name, ok, why)
  if ok then
    passed = passed + 1
    table.insert(lines, 'ok   ' .. name)
  else
    failed = failed + 1
    table.insert(lines, 'FAIL ' .. name .. ': ' .. tostring(why))
  end
end

local function finish()
  table.insert(lines, string.format('neovim: %d passed, %d failed', passed, failed))
  vim.fn.writefile(lines, tmp .. '/result')
  vim.cmd('qall!')
end

local ok, err = pcall(function()
  local messages = {}
  vim.lsp.handlers['window/showMessage'] = function(_, result)
    table.insert(messages, result.message)
  end

  -- The README's set-up: a client for the buffers of the file type basic.
  vim.api.nvim_create_autocmd('FileType', {
    pattern = 'basic',
    callback = function(args)
      if vim.lsp.start then
        basic_lsp = vim.lsp.start({ name = 'basic-lsp', cmd = { 'basic-lsp' } })
      else
        basic_lsp = basic_lsp or vim.lsp.start_client({ name = 'basic-lsp', cmd = { 'basic-lsp' } })
        vim.lsp.buf_attach_client(args.buf, basic_lsp)
      end
    end,
  })
  local path = tmp .. '/prog.bas'
  vim.fn.writefile({ '10 PRINT "é", -1', '20 GOTO 10', '30 GOSUB 99' }, path)
  vim.cmd('edit ' .. vim.fn.fnameescape(path))
  vim.bo.filetype = 'basic'
  local buf = vim.api.nvim_get_current_buf()
  local id = basic_lsp
  check('the client starts', id ~= nil, 'no client')

  local function diagnostics(want)
    vim.wait(WAIT, function()
      local d = vim.diagnostic.get(buf)
      return #d > 0 and d[1].message:find(want, 1, true) ~= nil
    end, 10)
    return vim.diagnostic.get(buf)
  end
  -- The server counts UTF-16 units, which Neovim (the byte column) takes
  -- back: the minus is the 15th character, the 16th byte.
  local d = diagnostics('unary minus')
  check('the compile error', #d == 1 and d[1].lnum == 0 and d[1].col == 15 and
        d[1].severity == vim.diagnostic.severity.ERROR, vim.inspect(d))

  -- An edit: the whole text again, and the warning of the new text.
  vim.api.nvim_buf_set_lines(buf, 0, 1, false, { '10 PRINT "é", 1' })
  d = diagnostics('there is no line 99')
  check('the warning after an edit', #d == 1 and d[1].lnum == 2 and d[1].col == 9 and
        d[1].severity == vim.diagnostic.severity.WARN, vim.inspect(d))

  local function ask(method, row, col, more)
    local params = { textDocument = { uri = vim.uri_from_bufnr(buf) },
                     position = { line = row, character = col } }
    for k, v in pairs(more or {}) do params[k] = v end
    local answers = vim.lsp.buf_request_sync(buf, method, params, WAIT) or {}
    local answer = answers[id] or {}
    return answer.result, answer.error
  end

  local hover = ask('textDocument/hover', 0, 4)
  check('hover on a keyword', hover and hover.contents.value:find('^PRINT: ') ~= nil, vim.inspect(hover))
  hover = ask('textDocument/hover', 1, 0)
  check('hover on a line', hover and hover.contents.value:find('^; 20 GOTO 10\n') ~= nil, vim.inspect(hover))
  local def = ask('textDocument/definition', 1, 9)
  check('go to definition', def and def.range.start.line == 0 and def.range['end'].character == 2,
        vim.inspect(def))
  local refs = ask('textDocument/references', 0, 0, { context = { includeDeclaration = true } })
  check('references', refs and #refs == 2 and refs[2].range.start.line == 1, vim.inspect(refs))
  local symbols = ask('textDocument/documentSymbol', 0, 0)
  check('the outline', symbols and #symbols == 3 and symbols[3].name == '30', vim.inspect(symbols))

  -- This Neovim shows no reason of a disabled action: the refusal comes as
  -- a message, when the action's command runs.
  local actions = ask('textDocument/codeAction', 0, 0,
    { range = { start = { line = 0, character = 0 }, ['end'] = { line = 0, character = 0 } },
      context = { diagnostics = {} } })
  local action = actions and actions[1] or {}
  check('the code action', action.title == 'Renumber the program', vim.inspect(actions))
  if action.command then
    local client = vim.lsp.get_client_by_id(id)
    client.request('workspace/executeCommand', action.command, function() end, buf)
    vim.wait(WAIT, function() return #messages > 0 end, 10)
    check('the refusal as a message', messages[1] ~= nil and messages[1]:find("can't renumber", 1, true) ~= nil,
          vim.inspect(messages))
  else
    check('the action renumbers', action.edit ~= nil, vim.inspect(action))
  end

  vim.lsp.stop_client(id)
  vim.wait(WAIT, function() return vim.lsp.get_client_by_id(id) == nil end, 10)
  check('the client stops the server', vim.lsp.get_client_by_id(id) == nil, 'still running')
end)
check('the script ran to its end', ok, err)
finish()
