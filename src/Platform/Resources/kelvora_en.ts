<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>kelvora::ScanView</name>
    <message numerus="yes">
        <source>%n items moved to Trash or removed</source>
        <translation>
            <numerusform>%n item moved to Trash or removed</numerusform>
            <numerusform>%n items moved to Trash or removed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items could not be removed</source>
        <translation>
            <numerusform>%n item could not be removed</numerusform>
            <numerusform>%n items could not be removed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Clean %n items?</source>
        <translation>
            <numerusform>Clean %n item?</numerusform>
            <numerusform>Clean %n items?</numerusform>
        </translation>
    </message>
</context>
</TS>
