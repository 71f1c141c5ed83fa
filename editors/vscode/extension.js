// The extension's client: starts basic-lsp (the setting basic.server.path,
// by default found on PATH) for the documents of the language "basic",
// talking to it on its standard input and output.
'use strict';
const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');

let client;

function activate() {
  const command = vscode.workspace.getConfiguration('basic').get('server.path') || 'basic-lsp';
  const server = { command, transport: TransportKind.stdio };
  client = new LanguageClient('basic-lsp', 'basic-lsp', { run: server, debug: server }, {
    documentSelector: [{ language: 'basic' }],
  });
  return client.start();
}

function deactivate() {
  return client === undefined ? undefined : client.stop();
}

module.exports = { activate, deactivate };
