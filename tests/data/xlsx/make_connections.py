#!/usr/bin/python3
"""Writes connections.xlsx into the folder given: openpyxl's workbook with a
connections part and an XML maps part added by zipfile (openpyxl writes
neither). The connections: a database query with parameters (a cell
parameter with boolean "0", one with integer, double and string values), an
OLAP connection, a web query whose tables list holds an m, an s and an x
entry (v "0"), and a text import whose decimal is empty and whose fields
have types. The XML maps: a schema with content, an empty schema, and a map
whose booleans are written "1" and "0" with a data binding.

    /usr/bin/python3 make_connections.py FOLDER

A copy of connections.xlsx is committed, a seed of the xlsx_workbook fuzz
target.
"""

import os
import sys
import zipfile

import openpyxl

MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'

CONNECTIONS = ('<connections xmlns="%s">'
               '<connection id="1" keepAlive="1" name="Orders" description="All orders" type="1" '
               'refreshedVersion="6" background="1" saveData="1" credentials="stored">'
               '<dbPr connection="DSN=Orders;" command="SELECT * FROM o WHERE id = ?" commandType="2"/>'
               '<parameters count="2">'
               '<parameter name="Flag" parameterType="cell" cell="Sheet!$A$1" boolean="0"/>'
               '<parameter name="Limit" sqlType="4" parameterType="value" integer="7" double="1.5" '
               'string="seven" refreshOnChange="1"/>'
               '</parameters></connection>'
               '<connection id="2" name="Cube" type="5" refreshedVersion="6">'
               '<dbPr connection="Provider=MSOLAP;" command="Sales" commandType="1"/>'
               '<olapPr local="1" localConnection="cube.cub" localRefresh="0" rowDrillCount="1000" '
               'serverFont="0"/></connection>'
               '<connection id="3" name="Rates" type="4" refreshedVersion="6" minRefreshableVersion="1">'
               '<webPr sourceData="1" url="http://127.0.0.1/rates" htmlTables="1" htmlFormat="all">'
               '<tables count="3"><m/><s v="Table 1"/><x v="0"/></tables></webPr></connection>'
               '<connection id="4" name="Import" type="6" refreshedVersion="6">'
               '<textPr prompt="0" fileType="dos" sourceFile="C:\\data\\in.csv" decimal="" comma="1" tab="0" '
               'qualifier="singleQuote"><textFields count="2"><textField type="text"/>'
               '<textField type="skip" position="3"/></textFields></textPr></connection>'
               '</connections>') % MAIN

XML_MAPS = ('<MapInfo xmlns="%s" SelectionNamespaces="xmlns:ns1=\'urn:orders\'">'
            '<Schema ID="Schema1" Namespace="urn:orders">'
            '<xsd:schema xmlns:xsd="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:orders">'
            '<xsd:element name="order" type="xsd:string"/></xsd:schema></Schema>'
            '<Schema ID="Schema2" SchemaRef="orders.xsd" SchemaLanguage="xsd"/>'
            '<Map ID="1" Name="order_Map" RootElement="order" SchemaID="Schema1" '
            'ShowImportExportValidationErrors="0" AutoFit="1" Append="0" PreserveSortAFLayout="1" '
            'PreserveFormat="1"><DataBinding FileBinding="1" ConnectionID="1" FileBindingName="C:\\in.xml" '
            'DataBindingLoadMode="1"/></Map>'
            '</MapInfo>') % MAIN


def main():
    folder = sys.argv[1]
    book = openpyxl.Workbook()
    book.active.title = 'Sheet'
    book.active['A1'] = True
    plain = os.path.join(folder, 'connections-plain.xlsx')
    book.save(plain)
    target = os.path.join(folder, 'connections.xlsx')
    with zipfile.ZipFile(plain) as src, zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as dst:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename == '[Content_Types].xml':
                data = data.replace(b'</Types>', b'<Override PartName="/xl/connections.xml" ContentType="'
                                    b'application/vnd.openxmlformats-officedocument.spreadsheetml.connections+xml"/>'
                                    b'<Override PartName="/xl/xmlMaps.xml" ContentType="application/xml"/></Types>')
            elif item.filename == 'xl/_rels/workbook.xml.rels':
                data = data.replace(b'</Relationships>', (
                    '<Relationship Id="rIdConn" Type="%s/connections" Target="connections.xml"/>'
                    '<Relationship Id="rIdMaps" Type="%s/xmlMaps" Target="xmlMaps.xml"/>'
                    '</Relationships>' % (REL, REL)).encode())
            dst.writestr(item, data)
        dst.writestr('xl/connections.xml', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n' + CONNECTIONS)
        dst.writestr('xl/xmlMaps.xml', XML_MAPS)
    os.remove(plain)


if __name__ == '__main__':
    main()
